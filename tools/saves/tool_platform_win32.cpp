// The Windows side of vesk-saves, on the game's own file functions: its save-folder rule (never
// making the folder), its replacing write and its conversion of file times. Paths are the
// system's ANSI code page, as the game's are; texts go to the console in Unicode.
#include "tools/saves/tool_platform.h"

#include <windows.h>

#include "host/engine/paths.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/root/root.h"
#include "host/saves/save_files.h"

namespace {
std::wstring wideOf(const std::string &text, UINT codePage) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), &wide[0], size);
    return wide;
}

std::string bytesOf(const std::wstring &wide, UINT codePage, bool *exact) {
    if (exact) *exact = true;
    if (wide.empty()) return {};
    BOOL usedDefault = FALSE;
    BOOL *used = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr, used);
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), &bytes[0], size, nullptr, used);
    if (exact) *exact = size > 0 && !usedDefault;
    return bytes;
}

// A UTF-8 path in the ANSI code page, as the game names its files; false when the code page
// cannot hold it (the game could not have used such a folder either).
bool ansiPath(const std::string &utf8, std::string *ansi) {
    bool exact = true;
    *ansi = bytesOf(wideOf(utf8, CP_UTF8), CP_ACP, &exact);
    return exact || utf8.empty();
}

std::string joinAnsi(const std::string &folder, const std::string &name) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}
} // namespace

bool folderExists(const std::string &folder) {
    std::string path;
    if (!ansiPath(folder, &path)) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeFolder(const std::string &folder) {
    std::string path;
    if (!ansiPath(folder, &path)) return false;
    return CreateDirectoryA(path.c_str(), nullptr) || (GetLastError() == ERROR_ALREADY_EXISTS && folderExists(folder));
}

bool readFiles(const std::string &folder, const std::vector<std::string> &names, FolderImage *image,
               std::string *unreadable) {
    std::string base;
    if (!ansiPath(folder, &base)) {
        *unreadable = folder;
        return false;
    }
    for (const std::string &name : names) {
        const std::string path = joinAnsi(base, name);
        const OwnedHandle file(openSaveFile(path.c_str()));
        if (!file.valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) continue;
            *unreadable = joinAnsi(folder, name);
            return false;
        }
        FolderFile entry;
        entry.name = name;
        DWORD high = 0;
        const DWORD low = GetFileSize(file.handle, &high);
        if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) {
            *unreadable = joinAnsi(folder, name);
            return false;
        }
        entry.bytes.resize(low);
        if (low && readSaveBytes(file.handle, entry.bytes.data(), low) != low) {
            *unreadable = joinAnsi(folder, name);
            return false;
        }
        // The game's own conversion: the file time with today's offset from UTC.
        FILETIME written, local;
        SYSTEMTIME parts;
        if (GetFileTime(file.handle, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
            FileTimeToSystemTime(&local, &parts)) {
            entry.timeRead = true;
            entry.writeTime = uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime;
            entry.localTime = uint64_t(local.dwHighDateTime) << 32 | local.dwLowDateTime;
            entry.civil = {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute};
        }
        image->files.push_back(std::move(entry));
    }
    return true;
}

bool writeReplacing(const std::string &folder, const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string base;
    if (!ansiPath(folder, &base)) return false;
    const std::string path = joinAnsi(base, name);
    const ByteSpan part{bytes.data(), bytes.size()};
    return writeFileReplacing(path.c_str(), &part, 1);
}

bool gameRunning() {
    const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kInstanceName);
    if (!mutex) return false;
    CloseHandle(mutex);
    return true;
}

bool gameSaveFolder(std::string *folder) {
    char found[kPathCapacity];
    findSaveFolder(found, false);
    std::string ansi = found;
    if (ansi.empty()) {
        // The program folder: the tool's own, which sits beside VESK.exe.
        char program[MAX_PATH + 1] = {};
        const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return false;
        ansi.assign(program, length);
        const size_t slash = ansi.find_last_of('\\');
        if (slash == std::string::npos) return false;
        ansi.resize(slash + 1);
    }
    *folder = bytesOf(wideOf(ansi, CP_ACP), CP_UTF8, nullptr);
    return true;
}

bool cp932Character(const char *bytes, size_t length, std::string *utf8) {
    wchar_t wide[4];
    const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, int(length), wide, 4);
    if (units <= 0) return false;
    *utf8 = bytesOf(std::wstring(wide, size_t(units)), CP_UTF8, nullptr);
    return true;
}

void writeText(const std::string &utf8, bool toError) {
    const HANDLE handle = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!handle || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, done = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console: Unicode, whatever its code page.
        const std::wstring wide = wideOf(utf8, CP_UTF8);
        WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &done, nullptr);
    } else {
        // Redirected: UTF-8 bytes.
        WriteFile(handle, utf8.data(), DWORD(utf8.size()), &done, nullptr);
    }
}
