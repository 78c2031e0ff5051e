#include "host/engine/host_log.h"

#include <cstring>
#include <cwchar>

#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/engine/spin_flags.h"

namespace {
// The start's lines before the folder is placed: a few dozen lines at most.
constexpr size_t kHeldCapacity = 8192;

// Under logLock, from any thread.
SpinFlag logLock;
struct LogState {
    wchar_t file[MAX_PATH];    // the log's full path; empty while no folder is placed
    wchar_t oldFile[MAX_PATH]; // the earlier log's
    char held[kHeldCapacity];  // formatted lines waiting for the folder
    size_t heldLength;
};
LogState logState;

LogClock clockNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// Appends bytes to the log at path, moving a full log aside first. Every failure leaves it at
// that: the caller goes on as if the line had been written.
void appendToLog(const char *bytes, size_t size) {
    if (!logState.file[0] || size == 0) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        OwnedHandle file(CreateFileW(logState.file, GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.handle == INVALID_HANDLE_VALUE) return;
        DWORD high = 0;
        const DWORD low = GetFileSize(file.handle, &high);
        if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return;
        const uint64_t length = uint64_t(high) << 32 | low;
        if (logMustRotate(length, size)) {
            // A log that cannot move aside takes no more lines: it never grows past its size.
            if (attempt > 0) return;
            CloseHandle(file.handle);
            file.handle = INVALID_HANDLE_VALUE;
            if (!MoveFileExW(logState.file, logState.oldFile, MOVEFILE_REPLACE_EXISTING)) return;
            continue;
        }
        LONG moveHigh = 0;
        if (SetFilePointer(file.handle, 0, &moveHigh, FILE_END) == INVALID_SET_FILE_POINTER &&
            GetLastError() != NO_ERROR)
            return;
        DWORD written = 0;
        WriteFile(file.handle, bytes, DWORD(size), &written, nullptr);
        return;
    }
}

bool joinLogPath(const wchar_t *folder, const char *name, wchar_t (&out)[MAX_PATH]) {
    const size_t folderLength = wcslen(folder), nameLength = strlen(name);
    const bool slash = folderLength > 0 && folder[folderLength - 1] != L'\\';
    if (folderLength + (slash ? 1 : 0) + nameLength + 1 > MAX_PATH) return false;
    wmemcpy(out, folder, folderLength);
    size_t used = folderLength;
    if (slash) out[used++] = L'\\';
    for (size_t i = 0; i < nameLength; ++i) out[used++] = wchar_t(name[i]);
    out[used] = 0;
    return true;
}
} // namespace

void logEvent(const LogLine &event) {
    // The caller's last error is its own: a log line never changes what it goes on to report.
    const DWORD error = GetLastError();
    char bytes[kLogLineCapacity + 64];
    const size_t length = formatLogLine(clockNow(), event, bytes, sizeof bytes);
    acquireFlag(&logLock);
    if (logState.file[0]) {
        appendToLog(bytes, length);
    } else if (logState.heldLength + length <= kHeldCapacity) {
        memcpy(logState.held + logState.heldLength, bytes, length);
        logState.heldLength += length;
    }
    releaseFlag(&logLock);
    SetLastError(error);
}

void logText(const char *text) {
    LogLine line{};
    logAppend(line, text);
    logEvent(line);
}

void placeLog(const wchar_t *folder) {
    const DWORD error = GetLastError();
    acquireFlag(&logLock);
    // An absolute name: the current folder may change, and a relative log would move with it.
    wchar_t full[MAX_PATH];
    const DWORD units = GetFullPathNameW(folder[0] ? folder : L".", MAX_PATH, full, nullptr);
    if (units > 0 && units < MAX_PATH && joinLogPath(full, kLogName, logState.file) &&
        joinLogPath(full, kOldLogName, logState.oldFile)) {
        appendToLog(logState.held, logState.heldLength);
    } else {
        logState.file[0] = logState.oldFile[0] = 0;
    }
    logState.heldLength = 0;
    releaseFlag(&logLock);
    SetLastError(error);
}

void placeLogInSaveFolder(const wchar_t *programFolder) {
    wchar_t folder[MAX_PATH];
    if (!saveFolder[0] || MultiByteToWideChar(CP_ACP, 0, saveFolder, -1, folder, MAX_PATH) <= 0) {
        placeLog(programFolder);
        return;
    }
    placeLog(folder);
}

bool logPlaced() {
    acquireFlag(&logLock);
    const bool placed = logState.file[0] != 0;
    releaseFlag(&logLock);
    return placed;
}

void logAppendAnsi(LogLine &line, const char *text) {
    wchar_t wide[kLogLineCapacity];
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, int(kLogLineCapacity)) <= 0) wide[0] = 0;
    wide[kLogLineCapacity - 1] = 0;
    logAppendWide(line, wide);
}

void logAppendReason(LogLine &line, DWORD error) {
    logAppend(line, "error ");
    logAppendNumber(line, int64_t(error));
    wchar_t words[512];
    const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                       words, sizeof words / sizeof words[0], nullptr);
    if (units == 0) return;
    words[units < 512 ? units : 511] = 0;
    // The system's own line break and its trailing spaces go; the rest are spaces in the line.
    size_t length = wcslen(words);
    while (length > 0 && (words[length - 1] == L'\r' || words[length - 1] == L'\n' || words[length - 1] == L' '))
        words[--length] = 0;
    logAppend(line, ": ");
    logAppendWide(line, words);
}

void logAppendFullPath(LogLine &line, const char *path) {
    char full[kPathCapacity];
    const DWORD length = path[0] ? GetFullPathNameA(path, sizeof full, full, nullptr) : 0;
    logAppendAnsi(line, length > 0 && length < sizeof full ? full : path);
}

void logAppendSavePath(LogLine &line, const char *name) {
    const PathText named = savePath(name);
    logAppendFullPath(line, named.text[0] ? named.text : name);
}

void logPath(wchar_t (&out)[MAX_PATH]) {
    acquireFlag(&logLock);
    wmemcpy(out, logState.file, MAX_PATH);
    releaseFlag(&logLock);
}

void resetHostLog() {
    acquireFlag(&logLock);
    logState = LogState{};
    releaseFlag(&logLock);
}
