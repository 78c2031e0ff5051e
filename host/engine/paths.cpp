/*
 * Splits and joins paths purely as text, without asking the file system. Functions that write a
 * path check the room first and leave out empty on failure, unless cap is 0.
 */
#include "host/engine/paths.h"

#include <cstring>

size_t moduleFolderLength(const wchar_t *modulePath) {
    size_t cut = 0;
    for (size_t i = 0; modulePath[i]; ++i)
        if (modulePath[i] == L'\\') cut = i + 1;
    if (cut == 0) return 0;
    const size_t slash = cut - 1;
    // C:\GAME\VESK.EXE gives 7, without the backslash; C:\VESK.EXE gives 3, because "C:" alone
    // would mean the drive's current folder.
    return slash > 0 && modulePath[slash - 1] == L':' ? slash + 1 : slash;
}

bool joinPath(const char *folder, const char *name, char *out, size_t cap) {
    if (cap == 0) return false;
    const size_t a = strlen(folder), b = strlen(name);
    // No separator is added, so a folder must bring its own backslash.
    if (a + b + 1 > cap) {
        out[0] = 0;
        return false;
    }
    memcpy(out, folder, a);
    memcpy(out + a, name, b + 1);
    return true;
}

bool saveFolderFits(size_t folderLength) {
    // 247 characters fit, since 247 + 12 + 1 is 260; 248 do not.
    return folderLength + kLongestSaveName + 1 <= kPathCapacity;
}

bool temporaryPath(const char *path, char *out, size_t cap, int attempt) {
    if (cap == 0) return false;
    out[0] = 0;
    const size_t length = strlen(path);
    if (length == 0 || path[length - 1] == '\\' || path[length - 1] == ':' || length + 1 > cap) return false;
    if (attempt < 0 || attempt > kTemporaryAlternates) return false;
    if (attempt > 0) {
        // Both characters must belong to the file's name.
        if (length < 2 || path[length - 2] == '\\' || path[length - 2] == ':') return false;
        memcpy(out, path, length + 1);
        out[length - 2] = char('0' + attempt);
        out[length - 1] = '~';
        return true;
    }
    memcpy(out, path, length + 1);
    // The result must differ from path itself, even for a name ending in '~'.
    out[length - 1] = path[length - 1] == '~' ? '!' : '~';
    return true;
}
