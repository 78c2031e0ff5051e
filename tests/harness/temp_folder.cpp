/*
 * Makes, fills and deletes the scratch folders of the tests through the ANSI Win32 file calls. A
 * TempFolder gets its path from makeTempFolder and hands it to removeTree when it ends, and
 * makeTempFolder calls removeTree itself to start empty. Deletion reports no failure, so a file
 * still held open can leave its folder behind.
 */
#include "tests/harness/temp_folder.h"

#include <windows.h>

#include <cstdio>

void removeTree(const std::string &path) {
    const std::string folder = !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Without this skip the recursion would enter the folder itself and its parent.
            if (name == "." || name == "..") continue;
            const std::string child = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                // DeleteFileA refuses a file with the read-only attribute, so the attributes are
                // cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        // The search handle must be closed before the folder is removed, since it keeps the folder
        // in use.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

bool setLastWrite(const std::string &path, uint64_t ticks) {
    // The backup-semantics flag lets the call open a folder as well as a file.
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The low half comes first: ticks 0x100000002 gives low 2 and high 1.
    const FILETIME time{DWORD(ticks), DWORD(ticks >> 32)};
    const bool set = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return set;
}

uint64_t lastWrite(const std::string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

std::string makeTempFolder(const char *tag) {
    static volatile LONG counter;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string path = std::string(temp) + "vesk-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(InterlockedIncrement(&counter));
    removeTree(path);
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

bool TempFolder::write(const char *name, const std::string &bytes) const {
    FILE *out = fopen(file(name).c_str(), "wb");
    if (!out) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose runs before the short-write result is looked at, so the file is closed either way and
    // an error in flushing the buffer counts too.
    return fclose(out) == 0 && written;
}
