#include "host/engine/replacing_write.h"

#include <cstring>

#include "host/engine/file_bytes.h"
#include "host/engine/scoped.h"

MoveFileFunction moveFileReplacing = MoveFileExA;

namespace {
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

bool writeFileReplacing(const char *path, const ByteSpan *parts, size_t count, const FILETIME *lastWrite,
                        WriteBlock *block) {
    WriteBlock ignored;
    if (!block) block = &ignored;
    block->folder[0] = 0;
    block->step = WriteStep::name;
    char temporary[kPathCapacity];
    if (!path[0] || !temporaryPath(path, temporary, sizeof temporary))
        return failWith(strlen(path) + 1 > kPathCapacity ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME);
    // No move replaces a folder: nothing is written beside it.
    if (isFolder(path)) {
        memcpy(block->folder, path, strlen(path) + 1);
        block->step = WriteStep::folder;
        return failWith(ERROR_ALREADY_EXISTS);
    }
    // A leftover of the earlier naming ("<path>.tmp") goes.
    char earlier[kPathCapacity];
    if (joinPath(path, ".tmp", earlier, sizeof earlier)) removeLeftover(earlier, false);
    bool allFolders = false;
    block->step = WriteStep::create;
    const HANDLE created = createTemporary(path, temporary, &allFolders);
    if (created == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (allFolders) temporaryPath(path, block->folder, sizeof block->folder);
        return failWith(error); // the create's error stands
    }
    DWORD error = ERROR_SUCCESS;
    bool written = true;
    {
        // Closed at the end of this scope, before the move.
        const OwnedHandle file(created);
        block->step = WriteStep::write;
        for (size_t i = 0; i < count && written; ++i)
            written = writeFileChunks(file.handle, parts[i].data, parts[i].size, &error);
        if (written) block->step = WriteStep::time;
        // Set after the last write, which would move it again; the move keeps it.
        if (written && lastWrite && !SetFileTime(file.handle, nullptr, nullptr, lastWrite)) {
            error = GetLastError();
            written = false;
        }
        // Without the flush a power cut can bring the replaced file back as zeros.
        if (written) block->step = WriteStep::flush;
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
    block->step = WriteStep::move;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        if (moveFileReplacing(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            block->step = WriteStep::none;
            return true;
        }
        error = GetLastError();
        // A folder made meanwhile does not go away by waiting.
        if (isFolder(path)) break;
        Sleep(50);
    }
    DeleteFileA(temporary);
    if (isFolder(path)) memcpy(block->folder, path, strlen(path) + 1);
    return failWith(error);
}
