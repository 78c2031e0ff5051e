// The built-in file functions on CreateFileA, ReadFile, SetFilePointer and CloseHandle. A
// handle travels as an int32, which holds every handle of a 32-bit process.
#include "plugin/builtin_files.h"

#include <windows.h>

namespace {

HANDLE handleOf(int32_t file) {
    return reinterpret_cast<HANDLE>(intptr_t(file));
}

int32_t FILE_CALL builtinOpen(const char *name, int32_t mode) {
    if (mode != 0) return -1;
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    return int32_t(reinterpret_cast<intptr_t>(file));
}

int32_t FILE_CALL builtinClose(int32_t file) {
    return CloseHandle(handleOf(file)) ? 0 : -1;
}

int32_t FILE_CALL builtinRead(int32_t file, void *destination, int32_t count) {
    if (count < 0) return -1; // would be a huge unsigned count
    DWORD got = 0;
    if (!ReadFile(handleOf(file), destination, DWORD(count), &got, nullptr)) return -1;
    return int32_t(got);
}

int32_t FILE_CALL builtinSeek(int32_t file, int32_t offset, int32_t origin) {
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < 0 || origin > 2) return -1;
    // INVALID_SET_FILE_POINTER is 0xFFFFFFFF, which is -1 as an int32.
    return int32_t(SetFilePointer(handleOf(file), offset, nullptr, methods[origin]));
}

} // namespace

const FileFunctions builtinFileFunctions = {builtinOpen, builtinClose, builtinRead, builtinSeek};
