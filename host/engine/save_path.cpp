#include "host/engine/save_path.h"

#include <shlobj.h>
#include <cstring>
#include <cwchar>

#include "host/engine/file_bytes.h"
#include "host/engine/scoped.h"

char saveFolder[kPathCapacity];
MoveFileFunction moveFileReplacing = MoveFileExA;

void resetSaveFolder() {
    saveFolder[0] = 0;
}

namespace {
bool append(char *buffer, const char *text) {
    char joined[kPathCapacity];
    if (!joinPath(buffer, text, joined, sizeof joined)) return false;
    memcpy(buffer, joined, sizeof joined);
    return true;
}

bool shellDocumentsFolder(wchar_t (&out)[MAX_PATH]) {
    bool found = false;
    ComReference<IMalloc> shellMalloc;
    if (FAILED(SHGetMalloc(shellMalloc.out())) || !shellMalloc) return false;
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &items)) && items) {
        found = SHGetPathFromIDListW(items, out) != FALSE;
        shellMalloc->Free(items);
    }
    return found;
}

// Room for a folder of MAX_PATH UTF-16 units in any ANSI code page (UTF-8 takes up to 3 bytes
// for each).
constexpr size_t kAnsiCapacity = 3 * MAX_PATH + 1;

// text in the ANSI code page, as the A functions name files; false when that code page cannot
// hold it exactly (a best fit such as "é" to "e", or a default character, names another folder).
bool exactAnsi(const wchar_t *text, char (&out)[kAnsiCapacity]) {
    // Code page 65001 takes neither the flag nor the default-character report: the round trip
    // below tells it.
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text, -1, out, int(sizeof out), nullptr,
                            utf8 ? nullptr : &usedDefault) <= 0 ||
        usedDefault)
        return false;
    wchar_t back[MAX_PATH];
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out, -1, back, MAX_PATH) > 0 && wcscmp(back, text) == 0;
}

// The error of the step that failed, as the thread's last error once the cleanup after it is done.
bool failWith(DWORD error) {
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return false;
}

// Takes a leftover away from name without acting on what it may point to. A folder goes only
// when it is empty and no link; anything else is first replaced by an empty file of our own,
// renamed over it, which is then deleted: a rename replaces a link itself, while a delete may
// remove the link's target (Wine's does). present: something is known to hold the name even if
// it cannot be looked at (a link to nothing).
void removeLeftover(const char *name, bool present) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES && !present) return;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) RemoveDirectoryA(name);
        return;
    }
    char folder[kPathCapacity], *fileName = nullptr;
    const DWORD length = GetFullPathNameA(name, sizeof folder, folder, &fileName);
    if (length == 0 || length >= sizeof folder || !fileName) return;
    *fileName = 0;
    char own[MAX_PATH];
    if (!GetTempFileNameA(folder, "VES", 0, own)) return;
    if (MoveFileExA(own, name, MOVEFILE_REPLACE_EXISTING)) DeleteFileA(name);
    else DeleteFileA(own);
}

bool isFolder(const char *name) {
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a create failed because something holds the name, rather than the folder refusing.
bool nameTaken(const char *name, DWORD error) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
    return error == ERROR_ACCESS_DENIED && GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

// A new temporary file: never an existing file or one that a link points to.
HANDLE createAt(const char *temporary) {
    const HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return file;
    removeLeftover(temporary, true);
    return CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The temporary file of path at the first of its names that something left there does not
// keep taken: a folder with anything in it would otherwise block the file's every write.
// temporary: the name used. *allFolders: every name was taken by a folder.
HANDLE createTemporary(const char *path, char (&temporary)[kPathCapacity], bool *allFolders) {
    *allFolders = true;
    DWORD error = ERROR_INVALID_NAME;
    for (int attempt = 0; attempt <= kTemporaryAlternates; ++attempt) {
        char name[kPathCapacity];
        if (!temporaryPath(path, name, sizeof name, attempt)) break;
        const HANDLE file = createAt(name);
        if (file != INVALID_HANDLE_VALUE) {
            memcpy(temporary, name, sizeof name);
            return file;
        }
        error = GetLastError();
        if (!nameTaken(name, error)) {
            *allFolders = false;
            break;
        }
        if (!isFolder(name)) *allFolders = false;
    }
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}
} // namespace

DocumentsFunction readDocumentsFolder = shellDocumentsFolder;

void resetSaveSeams() {
    readDocumentsFolder = shellDocumentsFolder;
    moveFileReplacing = MoveFileExA;
}

void findSaveFolder(char (&out)[kPathCapacity], bool create) {
    out[0] = 0;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return;
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 6) return;

    wchar_t documents[MAX_PATH] = {};
    // Without a documents folder the saves stay in the program folder rather than going to
    // the root of the current drive.
    if (!readDocumentsFolder(documents)) return;
    documents[MAX_PATH - 1] = 0;
    size_t length = wcslen(documents);
    // The shell may end it in a backslash. Cut in UTF-16, where a backslash is always one: in
    // code page 932 the byte 5C also ends characters such as 表 and ソ.
    if (length > 0 && documents[length - 1] == L'\\') documents[--length] = 0;
    if (length == 0) return;
    char folder[kAnsiCapacity];
    if (!exactAnsi(documents, folder)) {
        // The A functions would name another folder. Its short name, where the volume keeps one,
        // is as fixed as the folder; without one the saves stay in the program folder.
        wchar_t shortForm[MAX_PATH];
        const DWORD units = GetShortPathNameW(documents, shortForm, MAX_PATH);
        if (units == 0 || units >= MAX_PATH || !exactAnsi(shortForm, folder)) return;
    }
    char path[kPathCapacity];
    if (!joinPath(folder, "", path, sizeof path)) return;
    if (!append(path, "\\メーカー名")) return;
    const size_t maker = strlen(path);
    if (!append(path, "\\タイトル名")) return;
    const size_t title = strlen(path);
    if (!append(path, "\\")) return;
    // A folder without room for the longest save name would lose those saves: the program
    // folder then, as without a documents folder, and no folder is made.
    if (!saveFolderFits(strlen(path))) return;
    if (create) {
        path[maker] = 0;
        CreateDirectoryA(path, nullptr);
        path[maker] = '\\';
        path[title] = 0;
        CreateDirectoryA(path, nullptr);
        path[title] = '\\';
    }
    memcpy(out, path, sizeof path);
}

void fixSaveFolder() {
    findSaveFolder(saveFolder, true);
}

PathText savePath(const char *name) {
    PathText result;
    joinPath(saveFolder, name, result.text, sizeof result.text);
    return result;
}

bool writeFileReplacing(const char *path, const ByteSpan *parts, size_t count, const FILETIME *lastWrite,
                        WriteBlock *block) {
    if (block) block->folder[0] = 0;
    char temporary[kPathCapacity];
    if (!path[0] || !temporaryPath(path, temporary, sizeof temporary))
        return failWith(strlen(path) + 1 > kPathCapacity ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME);
    // No move replaces a folder: nothing is written beside it.
    if (isFolder(path)) {
        if (block) memcpy(block->folder, path, strlen(path) + 1);
        return failWith(ERROR_ALREADY_EXISTS);
    }
    // A leftover of the earlier naming ("<path>.tmp") goes.
    char earlier[kPathCapacity];
    if (joinPath(path, ".tmp", earlier, sizeof earlier)) removeLeftover(earlier, false);
    bool allFolders = false;
    const HANDLE created = createTemporary(path, temporary, &allFolders);
    if (created == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (allFolders && block) temporaryPath(path, block->folder, sizeof block->folder);
        return failWith(error); // the create's error stands
    }
    DWORD error = ERROR_SUCCESS;
    bool written = true;
    {
        // Closed at the end of this scope, before the move.
        const OwnedHandle file(created);
        for (size_t i = 0; i < count && written; ++i)
            written = writeFileChunks(file.handle, parts[i].data, parts[i].size, &error);
        // Set after the last write, which would move it again; the move keeps it.
        if (written && lastWrite && !SetFileTime(file.handle, nullptr, nullptr, lastWrite)) {
            error = GetLastError();
            written = false;
        }
        // Without the flush a power cut can bring the replaced file back as zeros.
        if (written && !FlushFileBuffers(file.handle)) {
            error = GetLastError();
            written = false;
        }
    }
    if (!written) {
        DeleteFileA(temporary);
        return failWith(error);
    }
    // A virus scanner may hold the fresh file for a moment.
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        if (moveFileReplacing(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        error = GetLastError();
        // A folder made meanwhile does not go away by waiting.
        if (isFolder(path)) break;
        Sleep(50);
    }
    DeleteFileA(temporary);
    if (block && isFolder(path)) memcpy(block->folder, path, strlen(path) + 1);
    return failWith(error);
}
