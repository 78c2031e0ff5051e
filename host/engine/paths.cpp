#include "host/engine/paths.h"

#include <cstring>

namespace {
constexpr size_t kCommandLineBuffer = 1024;
}

bool programFolder(const char *commandLine, char *out, size_t cap) {
    if (cap == 0) return false;
    out[0] = 0;
    // The scan looks at a 1024-byte copy: the first 1023 characters and a NUL.
    size_t end = 0;
    while (end < kCommandLineBuffer - 1 && commandLine[end] != 0) ++end;

    size_t cut = end;
    while (cut > 0 && commandLine[cut - 1] != '\\') --cut;
    if (cut == 0) return true; // no backslash: empty folder
    size_t slash = cut - 1;
    size_t stop = (slash > 0 && commandLine[slash - 1] == ':') ? slash + 1 : slash;
    size_t start = commandLine[0] == '"' ? 1 : 0;
    if (start > stop) start = stop;
    const size_t length = stop - start;
    if (length + 1 > cap) return false;
    memcpy(out, commandLine + start, length);
    out[length] = 0;
    return true;
}

bool joinPath(const char *folder, const char *name, char *out, size_t cap) {
    if (cap == 0) return false;
    const size_t a = strlen(folder), b = strlen(name);
    if (a + b + 1 > cap) {
        out[0] = 0;
        return false;
    }
    memcpy(out, folder, a);
    memcpy(out + a, name, b + 1);
    return true;
}

bool saveFolderFits(size_t folderLength) {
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
    out[length - 1] = path[length - 1] == '~' ? '!' : '~';
    return true;
}
