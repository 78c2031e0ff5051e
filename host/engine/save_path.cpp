#include "host/engine/save_path.h"

#include <shlobj.h>
#include <cstring>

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

// The user's documents folder, or false when the shell does not give it.
bool documentsFolder(char *out) {
    bool found = false;
    ComReference<IMalloc> shellMalloc;
    if (FAILED(SHGetMalloc(shellMalloc.out())) || !shellMalloc) return false;
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &items)) && items) {
        found = SHGetPathFromIDListA(items, out) != FALSE;
        shellMalloc->Free(items);
    }
    return found;
}
} // namespace

void findSaveFolder(char (&out)[kPathCapacity], bool create) {
    out[0] = 0;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return;
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 6) return;

    char folder[MAX_PATH + 1] = {};
    // Without a documents folder the saves stay in the program folder rather than going to
    // the root of the current drive.
    if (!documentsFolder(folder)) return;
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == '\\') folder[length - 1] = 0; // the shell may end it in one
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

bool writeFileReplacing(const char *path, const ByteSpan *parts, size_t count) {
    char temporary[kPathCapacity];
    if (!path[0] || !temporaryPath(path, temporary, sizeof temporary)) return false;
    // A leftover of the earlier naming ("<path>.tmp") goes; one of this naming is overwritten.
    char earlier[kPathCapacity];
    if (joinPath(path, ".tmp", earlier, sizeof earlier)) DeleteFileA(earlier);
    bool written = true;
    {
        // Closed at the end of this scope, before the move.
        const OwnedHandle file(
            CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) return false;
        for (size_t i = 0; i < count && written; ++i) {
            const char *bytes = static_cast<const char *>(parts[i].data);
            size_t left = parts[i].size;
            while (left > 0) {
                DWORD chunk = left > 0x100000 ? 0x100000 : DWORD(left), done = 0;
                if (!WriteFile(file.handle, bytes, chunk, &done, nullptr) || done != chunk) {
                    written = false;
                    break;
                }
                bytes += done;
                left -= done;
            }
        }
        // Without the flush a power cut can bring the replaced file back as zeros.
        if (written && !FlushFileBuffers(file.handle)) written = false;
    }
    if (!written) {
        DeleteFileA(temporary);
        return false;
    }
    // A virus scanner may hold the fresh file for a moment.
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        if (moveFileReplacing(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        Sleep(50);
    }
    DeleteFileA(temporary);
    return false;
}
