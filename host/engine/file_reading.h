// Files that another program may have open for a moment (a sync tool, a virus scanner): opened for
// reading with a short wait, so that a hold that passes is not taken for a missing file.
#pragma once
#include <windows.h>

enum class FileReading {
    opened,
    absent,     // no such file
    unreadable, // it is there (a file or a folder of that name) but could not be opened
};
struct ReadingFile {
    HANDLE handle; // opened: the file, which the caller closes; else INVALID_HANDLE_VALUE
    FileReading outcome;
    DWORD error; // unreadable: the system's reason
};

// Long enough for a scanner's or a sync tool's look at a small file.
inline constexpr DWORD kBusyFileWaitMs = 2000;
// Opens path for reading, sharing read, write and delete with whoever else has it open. A file
// that exists but cannot be opened is tried again every 50 ms for up to waitMs; a folder of
// that name is unreadable at once.
ReadingFile openReadingWaiting(const char *path, DWORD waitMs = kBusyFileWaitMs);
