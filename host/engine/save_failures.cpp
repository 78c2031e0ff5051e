#include "host/engine/save_failures.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "host/engine/host_log.h"
#include "host/engine/host_text.h"
#include "host/engine/script_gate.h"
#include "host/engine/spin_flags.h"
#include "host/engine/startup.h"

namespace {
// Reports from any thread, taken by the window's thread; under failuresLock.
SpinFlag failuresLock;
SaveFailures failures;
ToldFailures told;
// Set by the window's thread at the session's end, read there before any box.
bool silenced = false;

bool takeFailure(SaveFailure *out) {
    acquireFlag(&failuresLock);
    const bool taken = queuePopFront(failures, out);
    releaseFlag(&failuresLock);
    return taken;
}

void putBack(const SaveFailure &failure) {
    acquireFlag(&failuresLock);
    queuePushFront(failures, failure);
    releaseFlag(&failuresLock);
}

// What failed, in the player's words (code page 932), each text with at most the slot's
// number in it, so that it has its English form where code page 932 is missing.
void describe(const char *name, char *out, size_t cap) {
    const SaveFileName file = classifySaveFile(name);
    char number[16];
    snprintf(number, sizeof number, "%d", int(file.slot >= 1000 ? file.slot - 1000 : file.slot));
    switch (file.kind) {
    case SaveFileKind::systemSave: snprintf(out, cap, "システムデータを保存できませんでした。"); break;
    case SaveFileKind::slot:
        if (file.slot >= 1000) snprintf(out, cap, "オートセーブ（%s）を保存できませんでした。", number);
        else snprintf(out, cap, "スロット%sのセーブデータを保存できませんでした。", number);
        break;
    case SaveFileKind::thumbnail: snprintf(out, cap, "スロット%sの画像を保存できませんでした。", number); break;
    case SaveFileKind::settings: snprintf(out, cap, "設定を保存できませんでした。"); break;
    case SaveFileKind::other: snprintf(out, cap, "ファイルを保存できませんでした。"); break;
    }
}

int showFailure(HWND owner, const SaveFailure &failure) {
    wchar_t text[kWideTextCapacity], caption[16];
    saveFailureText(failure, text, kWideTextCapacity);
    boxText("エラー", caption, 16);
    // The game goes on with the earlier data: a warning, not an error.
    return MessageBoxW(owner, text, caption, MB_OK | (failure.restoredFrom ? MB_ICONWARNING : MB_ICONERROR));
}

// "YYYY/MM/DD hh:mm" of a file time in local time, as the slots' labels give it.
void localMinute(uint64_t time, char *out, size_t cap) {
    FILETIME utc{DWORD(time), DWORD(time >> 32)}, local;
    SYSTEMTIME parts{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &parts)) {
        snprintf(out, cap, "?");
        return;
    }
    snprintf(out, cap, "%04d/%02d/%02d %02d:%02d", parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute);
}

// Every failed write, told or not: the file, the step and the system's reason, as the box says.
void logFailedWrite(const char *name, const WriteBlock &block, DWORD error) {
    LogLine line{};
    logAppend(line, "save not written: ");
    logAppendSavePath(line, name);
    logAppend(line, "; step ");
    logAppend(line, writeStepName(block.step));
    if (block.folder[0]) {
        logAppend(line, "; a folder of that name is in the way: ");
        logAppendFullPath(line, block.folder);
    }
    logAppend(line, "; ");
    logAppendReason(line, error);
    logEvent(line);
}

void post() {
    if (startupState.mainWindow) PostMessageA(startupState.mainWindow, kShowSaveFailuresMessage, 0, 0);
}
} // namespace

void reportSaveFailure(const char *name, DWORD error, FailureCause cause, const char *blocker) {
    acquireFlag(&failuresLock);
    const bool added = worthTelling(told, saveFolder, name, uint32_t(error), cause) &&
                       noteSaveFailure(failures, name, uint32_t(error), cause, blocker);
    releaseFlag(&failuresLock);
    if (added) post();
}

void reportRestoredSave(const char *name, const FILETIME &earlierTime) {
    acquireFlag(&failuresLock);
    const bool added =
        noteRestoredSave(failures, name, uint64_t(earlierTime.dwHighDateTime) << 32 | earlierTime.dwLowDateTime);
    releaseFlag(&failuresLock);
    if (added) post();
}

void silenceSaveFailures() {
    silenced = true;
}

bool writeSaveFile(const char *name, const ByteSpan *parts, size_t count, const FILETIME *lastWrite) {
    const PathText path = savePath(name);
    WriteBlock block;
    bool written = writeFileReplacing(path.text, parts, count, lastWrite, &block);
    DWORD reason = written ? ERROR_SUCCESS : GetLastError();
    // The folder went while the game ran (a player tidying Documents): made again, the rest of the
    // run is kept.
    if (!written && reason == ERROR_PATH_NOT_FOUND && remakeSaveFolder()) {
        block = WriteBlock{};
        written = writeFileReplacing(path.text, parts, count, lastWrite, &block);
        reason = written ? ERROR_SUCCESS : GetLastError();
    }
    if (written) {
        acquireFlag(&failuresLock);
        noteWriteSucceeded(told, saveFolder, name);
        releaseFlag(&failuresLock);
        return true;
    }
    // A name that does not fit in the save folder fails before any system call.
    const DWORD error = reason ? reason : ERROR_FILENAME_EXCED_RANGE;
    logFailedWrite(name, block, error);
    if (!block.folder[0]) {
        reportSaveFailure(name, error);
        return false;
    }
    // The folder in the way is the file's own name or its usual temporary one.
    char blocker[kFailureNameCapacity];
    if (strcmp(block.folder, path.text) == 0 || !temporaryPath(name, blocker, sizeof blocker))
        snprintf(blocker, sizeof blocker, "%s", name);
    reportSaveFailure(name, error, FailureCause::blocked, blocker);
    return false;
}

void showSaveFailures(HWND owner) {
    SaveFailure failure;
    for (;;) {
        // A box inside another loop or a stop would let a held restart in: wait for the end.
        if (modalLoopOpen()) {
            acquireFlag(&failuresLock);
            const bool waiting = failures.count > 0;
            releaseFlag(&failuresLock);
            // The last loop to close then posts kReleaseHeldMessage, which calls this again.
            if (waiting) noteCommandsHeld();
            return;
        }
        if (silenced || stopUnderWay() || !takeFailure(&failure)) return;
        if (!enterModalLoop()) {
            putBack(failure);
            return;
        }
        showFailure(owner, failure);
        leaveModalLoop();
    }
}

void postSaveFailures() {
    acquireFlag(&failuresLock);
    const bool waiting = failures.count > 0;
    releaseFlag(&failuresLock);
    if (waiting) post();
}

void showSaveFailuresAtExit() {
    // The engine is finalised and the main window gone: nothing is left that a loop could let in.
    SaveFailure failure;
    while (!silenced && takeFailure(&failure)) showFailure(nullptr, failure);
}

SaveFailures waitingSaveFailures() {
    acquireFlag(&failuresLock);
    const SaveFailures copy = failures;
    releaseFlag(&failuresLock);
    return copy;
}

void resetSaveFailures() {
    acquireFlag(&failuresLock);
    failures = SaveFailures{};
    told = ToldFailures{};
    silenced = false;
    releaseFlag(&failuresLock);
}

namespace {
// The system's reason in its own words, or its number.
void systemReason(uint32_t error, wchar_t *out, size_t cap) {
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, out, DWORD(cap),
                        nullptr)) {
        char number[16], text[64];
        snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(error));
        snprintf(text, sizeof text, "エラー番号 %s", number);
        boxText(text, out, cap);
    }
}

// What stays unsaved from now on, and that the player hears of it once.
const char *whileItLasts(FailureCause cause) {
    switch (cause) {
    case FailureCause::folder:
        return "この状態が続く間、設定とセーブデータは保存されません。このことは今後表示しません。";
    case FailureCause::blocked:
        return "このフォルダーがある間、このデータは保存されません。このことは今後表示しません。";
    case FailureCause::kept: return "次に起動するまで、このデータは保存されません。このことは今後表示しません。";
    }
    return "";
}
} // namespace

void saveFailureText(const SaveFailure &failure, wchar_t *out, size_t cap) {
    if (cap == 0) return;
    char said[256];
    if (failure.restoredFrom) snprintf(said, sizeof said, "システムデータを読み込めませんでした。");
    else describe(failure.name, said, sizeof said);
    wchar_t wideSaid[256], path[kPathCapacity] = L"", reason[512] = L"", lasting[256] = L"";
    boxText(said, wideSaid, 256);
    // The full name of the file, or of the folder in its way (the save folder may be the program
    // folder, a relative one), in the system's code page as every file name.
    const bool blocked = !failure.restoredFrom && failure.cause == FailureCause::blocked && failure.blocker[0];
    const PathText named = savePath(blocked ? failure.blocker : failure.name);
    char full[kPathCapacity];
    const DWORD fullLength = GetFullPathNameA(named.text, sizeof full, full, nullptr);
    if (fullLength == 0 || fullLength >= sizeof full) snprintf(full, sizeof full, "%s", named.text);
    MultiByteToWideChar(CP_ACP, 0, full, -1, path, kPathCapacity);
    if (failure.restoredFrom) {
        char when[32], text[128];
        localMinute(failure.restoredFrom, when, sizeof when);
        snprintf(text, sizeof text, "%s に保存したシステムデータを読み込みました。", when);
        boxText(text, reason, 512);
    } else {
        // The system would say that the file exists, and name the save.
        if (blocked) boxText("同じ名前のフォルダーがあるため、書き込めません。", reason, 512);
        else systemReason(failure.error, reason, 512);
        boxText(whileItLasts(failure.cause), lasting, 256);
    }
    // The system's text may end in a line break of its own.
    size_t length = wcslen(reason);
    while (length > 0 && (reason[length - 1] == L'\r' || reason[length - 1] == L'\n' || reason[length - 1] == L' '))
        reason[--length] = 0;
    const wchar_t *parts[] = {wideSaid, L"\n", path, L"\n\n", reason, lasting[0] ? L"\n\n" : L"", lasting};
    size_t used = 0;
    for (const wchar_t *part : parts)
        for (; *part && used + 1 < cap; ++part) out[used++] = *part;
    out[used] = 0;
}
