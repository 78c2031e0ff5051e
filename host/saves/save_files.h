// Reading save files: opened for reading only, never read past what was asked for, closed
// within each operation. Writes go through writeFileReplacing (host/engine/save_path.h).
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "host/engine/file_reading.h"

// INVALID_HANDLE_VALUE when the file cannot be opened. Other readers and the replacing writer
// may go on while it is open.
HANDLE openSaveFile(const char *path);

enum class SaveRead {
    read,       // block holds the whole file
    absent,     // no such file
    unreadable, // there, but it could not be opened (after the wait for a hold) or read whole
    outOfSize,  // empty, or longer than maximum: no save of its kind
    noMemory,   // says nothing about the file
};
struct SaveFileImage {
    HLOCAL block; // read: the file's bytes in a new movable block (unlocked), the caller's
    size_t size;
    SaveRead outcome;
    DWORD error; // unreadable: the system's reason
};
// The whole file at path, when it holds between 1 and maximum bytes and every byte could be
// read; a file another program holds is waited for a moment (host/engine/file_reading.h). What
// the bytes mean is the decoders' business (host/saves/*_core.h).
// waitMs: how long a hold is waited for.
SaveFileImage readWholeSaveFile(const char *path, size_t maximum, DWORD waitMs = kBusyFileWaitMs);

// The variables an engine block holds: its stated length, cut to what the block really holds.
size_t engineBlockLength(HLOCAL block, int32_t statedLength);
