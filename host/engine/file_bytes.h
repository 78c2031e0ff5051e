// Reading and writing a run of bytes through an open file handle, in chunks of at most 1 MiB,
// each call going on where the last one stopped.
#pragma once
#include <windows.h>
#include <cstddef>

// Reads up to size bytes; returns how many arrived before the end of the file or a failure.
size_t readFileChunks(HANDLE file, void *out, size_t size);
// Writes all size bytes: a short write goes on with the rest, whose write then tells why it
// failed. False on a failure, with *error the system's reason (ERROR_WRITE_FAULT for a write
// that took nothing).
bool writeFileChunks(HANDLE file, const void *data, size_t size, DWORD *error);
