/*
 * Tries the open first and asks for the path's attributes only after a failure, to tell a missing
 * file or a folder from a held one worth another try.
 */
#include "host/engine/file_reading.h"

namespace {
HANDLE openForReading(const char *path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
} // namespace

ReadingFile openReadingWaiting(const char *path, DWORD waitMs) {
    if (!path[0]) return {INVALID_HANDLE_VALUE, FileReading::absent, ERROR_FILE_NOT_FOUND};
    const DWORD start = GetTickCount();
    for (;;) {
        const HANDLE file = openForReading(path);
        if (file != INVALID_HANDLE_VALUE) return {file, FileReading::opened, 0};
        // Taken before the attribute query, which can replace the last error.
        const DWORD error = GetLastError();
        // Whether it is there at all: a held file still shows its attributes.
        const DWORD attributes = GetFileAttributesA(path);
        // Attributes refused for another reason, such as access denied, do not prove absence, so
        // the tries go on.
        if (attributes == INVALID_FILE_ATTRIBUTES && missing(GetLastError()))
            return {INVALID_HANDLE_VALUE, FileReading::absent, error};
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return {INVALID_HANDLE_VALUE, FileReading::unreadable, error};
        // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. A
        // waitMs of 0 still gets one try.
        if (GetTickCount() - start >= waitMs) return {INVALID_HANDLE_VALUE, FileReading::unreadable, error};
        Sleep(50);
    }
}
