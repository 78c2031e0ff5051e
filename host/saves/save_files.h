// Reading save files: opened for reading only, never read past what was asked for, closed
// within each operation. Writes go through writeFileReplacing (host/engine/save_path.h).
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

// INVALID_HANDLE_VALUE when the file cannot be opened. Other readers and the replacing writer
// may go on while it is open.
HANDLE openSaveFile(const char *path);
// Reads up to size bytes; returns how many arrived.
size_t readSaveBytes(HANDLE file, void *out, size_t size);

// The whole file at path as a new movable block (unlocked), when it holds between 1 and maximum
// bytes and every byte could be read; null otherwise. *size gets its length. What the bytes
// mean is the decoders' business (host/saves/*_core.h).
HLOCAL readWholeSaveFile(const char *path, size_t maximum, size_t *size);

// The variables an engine block holds: its stated length, cut to what the block really holds.
size_t engineBlockLength(HLOCAL block, int32_t statedLength);
