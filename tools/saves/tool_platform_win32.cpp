// The Windows side of vesk-saves, on the game's own file functions: its save-folder rule (never
// making the folder), its replacing write and its conversion of file times. Paths are the
// system's ANSI code page, as the game's are; texts go to the console in Unicode.
#include "tools/saves/tool_platform.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "host/engine/file_bytes.h"
#include "host/engine/game_facts.h"
#include "host/engine/paths.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/saves/save_files.h"
#include "host/saves/slot_save_core.h"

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

// The system's text for an error, in UTF-8, without its line end.
std::string systemMessage(DWORD error) {
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring wide(text ? text : L"", length);
    if (text) LocalFree(text);
    while (!wide.empty() &&
           (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' || wide.back() == L' '))
        wide.pop_back();
    if (wide.empty()) return "error " + std::to_string(error);
    std::string utf8 = bytesOf(wide, CP_UTF8, nullptr);
    return utf8;
}

void takeTime(const FILETIME &written, FolderFile *entry) {
    // The game's own conversion: the file time with today's offset from UTC.
    FILETIME local;
    SYSTEMTIME parts;
    if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &parts)) return;
    entry->timeRead = true;
    entry->writeTime = uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime;
    entry->localTime = uint64_t(local.dwHighDateTime) << 32 | local.dwLowDateTime;
    entry->civil = {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute};
}

std::wstring joinWide(const std::wstring &folder, const std::string &name) {
    const std::wstring wide = wideOf(name, CP_UTF8);
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder + wide;
    return folder + L"\\" + wide;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folder's name for the system: any name for another folder, only what the code page can
// hold for the save folder, whose files the game names in it.
bool wideFolder(const std::string &folder, FolderKind kind, std::wstring *wide) {
    std::string ansi;
    if (kind == FolderKind::saves && !ansiPath(folder, &ansi)) return false;
    *wide = wideOf(folder, CP_UTF8);
    return true;
}

// Takes away what holds the temporary name: an empty folder goes; a file or a link is first
// replaced by an empty file of our own (a rename replaces a link itself, where Wine's delete
// would remove what it points to), then deleted.
void clearName(const std::wstring &folder, const std::wstring &path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(path.c_str());
        return;
    }
    wchar_t own[MAX_PATH + 16];
    if (folder.size() < MAX_PATH - 14 && GetTempFileNameW(folder.c_str(), L"vsk", 0, own)) {
        if (!MoveFileExW(own, path.c_str(), MOVEFILE_REPLACE_EXISTING)) DeleteFileW(own);
    }
    DeleteFileW(path.c_str());
}

// The replacing write for a folder the game never reads (a backup), in Unicode.
bool writeWideReplacing(const std::wstring &folder, const std::string &name, const std::vector<uint8_t> &bytes,
                        uint64_t writeTime, std::string *reason) {
    char temporary[kPathCapacity];
    if (!temporaryPath(name.c_str(), temporary, sizeof temporary)) {
        *reason = "no temporary name";
        return false;
    }
    const std::wstring path = joinWide(folder, name), fresh = joinWide(folder, temporary);
    clearName(folder, fresh);
    const HANDLE file =
        CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = std::string("cannot make ") + temporary + ": " + systemMessage(GetLastError());
        return false;
    }
    DWORD done = 0;
    const FILETIME time{DWORD(writeTime), DWORD(writeTime >> 32)};
    bool written =
        bytes.empty() || (WriteFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size());
    if (written && writeTime) written = SetFileTime(file, nullptr, nullptr, &time);
    if (written) written = FlushFileBuffers(file);
    DWORD error = GetLastError();
    if (!CloseHandle(file) && written) {
        written = false;
        error = GetLastError();
    }
    if (written && !MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        DeleteFileW(fresh.c_str());
        *reason = systemMessage(error);
    }
    return written;
}
} // namespace

bool folderNameable(const std::string &folder, FolderKind kind) {
    std::wstring wide;
    return wideFolder(folder, kind, &wide);
}

bool folderExists(const std::string &folder, FolderKind kind) {
    std::wstring path;
    if (!wideFolder(folder, kind, &path)) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeFolder(const std::string &folder, std::string *reason) {
    if (CreateDirectoryW(wideOf(folder, CP_UTF8).c_str(), nullptr)) return true;
    *reason = systemMessage(GetLastError());
    return false;
}

bool sameFolder(const std::string &first, const std::string &second) {
    BY_HANDLE_FILE_INFORMATION info[2]{};
    const std::string *paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const OwnedHandle folder(CreateFileW(wideOf(*paths[i], CP_UTF8).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder.valid() || !GetFileInformationByHandle(folder.handle, &info[i])) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool folderEmpty(const std::string &folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(joinWide(wideOf(folder, CP_UTF8), "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool empty = true;
    do {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) empty = false;
    } while (empty && FindNextFileW(search, &found));
    FindClose(search);
    return empty;
}

bool listFolder(const std::string &folder, FolderKind kind, std::vector<std::string> *names, std::string *reason) {
    std::wstring base;
    if (!wideFolder(folder, kind, &base)) {
        *reason = "it cannot be named in this system's code page";
        return false;
    }
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(joinWide(base, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        *reason = systemMessage(GetLastError());
        return false;
    }
    do {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
            names->push_back(bytesOf(found.cFileName, CP_UTF8, nullptr));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool readFiles(const std::string &folder, FolderKind kind, const std::vector<std::string> &names, FolderImage *image,
               std::string *reason) {
    std::wstring base;
    if (!wideFolder(folder, kind, &base)) {
        *reason = "it cannot be named in this system's code page";
        return false;
    }
    for (const std::string &name : names) {
        const std::wstring path = joinWide(base, name);
        FolderFile entry;
        entry.name = name;
        entry.diskName = name;
        // As the game opens its files: reading, sharing everything.
        const OwnedHandle file(
            CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) continue;
            // Held by another program or not permitted: the game still sees its time; a folder
            // it sees as no file.
            WIN32_FILE_ATTRIBUTE_DATA data{};
            const bool attributes = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
            const bool isFolder = attributes && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            entry.problem = isFolder ? "it is a folder" : systemMessage(error);
            entry.notFile = isFolder;
            if (attributes && !isFolder) takeTime(data.ftLastWriteTime, &entry);
            image->files.push_back(std::move(entry));
            continue;
        }
        DWORD high = 0;
        const DWORD low = GetFileSize(file.handle, &high);
        if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
            entry.problem = systemMessage(GetLastError());
            image->files.push_back(std::move(entry));
            continue;
        }
        entry.size = uint64_t(high) << 32 | low;
        entry.whole = entry.size <= readLimit(name);
        // Never more than the game reads: a longer file gives only its header.
        const size_t wanted =
            size_t(entry.whole ? entry.size : (entry.size < kSlotHeaderSize ? entry.size : kSlotHeaderSize));
        entry.bytes.resize(wanted);
        if (wanted && readFileChunks(file.handle, entry.bytes.data(), wanted) != wanted)
            entry.problem = systemMessage(GetLastError());
        FILETIME written;
        if (GetFileTime(file.handle, nullptr, nullptr, &written)) takeTime(written, &entry);
        image->files.push_back(std::move(entry));
    }
    return true;
}

bool writeReplacing(const std::string &folder, FolderKind kind, const std::string &name,
                    const std::vector<uint8_t> &bytes, uint64_t writeTime, std::string *reason) {
    if (kind == FolderKind::other) return writeWideReplacing(wideOf(folder, CP_UTF8), name, bytes, writeTime, reason);
    // The save folder: the game's own writer, then the original's time.
    std::string base;
    if (!ansiPath(folder, &base)) {
        *reason = "the folder cannot be named in this system's code page";
        return false;
    }
    const std::string path = base + (base.empty() || base.back() == '\\' || base.back() == '/' ? "" : "\\") + name;
    const ByteSpan part{bytes.data(), bytes.size()};
    if (!writeFileReplacing(path.c_str(), &part, 1)) {
        *reason = systemMessage(GetLastError());
        return false;
    }
    if (!writeTime) return true;
    const OwnedHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const FILETIME time{DWORD(writeTime), DWORD(writeTime >> 32)};
    if (!file.valid() || !SetFileTime(file.handle, nullptr, nullptr, &time)) {
        *reason = "written, but its time could not be kept: " + systemMessage(GetLastError());
        return false;
    }
    return true;
}

bool gameRunning(const std::string &) {
    const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kInstanceName);
    if (!mutex) return false;
    CloseHandle(mutex);
    return true;
}

bool gameSaveFolder(std::string *folder) {
    // The program folder: the tool's own, which sits beside VESK.exe, by a name the A functions
    // reach (its short form where the code page cannot hold it), as the game enters it.
    wchar_t module[MAX_PATH] = {}, named[MAX_PATH];
    const DWORD units = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const size_t length = units > 0 && units < MAX_PATH ? moduleFolderLength(module) : 0;
    if (length == 0) return false;
    module[length] = 0;
    if (!ansiNamedFolder(module, named)) return false;
    std::string programFolder = bytesOf(named, CP_ACP, nullptr);
    if (programFolder.empty()) return false;
    if (programFolder.back() != '\\') programFolder += '\\';
    char found[kPathCapacity];
    findSaveFolder(found, false, programFolder.c_str());
    const std::string ansi = found[0] ? std::string(found) : programFolder;
    *folder = bytesOf(wideOf(ansi, CP_ACP), CP_UTF8, nullptr);
    return true;
}

bool writeText(const std::string &utf8, bool toError) {
    const HANDLE handle = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!handle || handle == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0, done = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console: Unicode, whatever its code page.
        const std::wstring wide = wideOf(utf8, CP_UTF8);
        return WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &done, nullptr) && done == wide.size();
    }
    // Redirected: UTF-8 bytes.
    return WriteFile(handle, utf8.data(), DWORD(utf8.size()), &done, nullptr) && done == utf8.size();
}

std::string localStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
    return stamp;
}

const char *pathSeparator() {
    return "\\";
}

bool slashOptions() {
    return true;
}
