/*
 * Moves a buffer through a file handle in a loop that advances by what each call really
 * transferred, so short reads and writes are simply continued.
 */
#include "host/engine/file_bytes.h"

#include <cstdint>

namespace {
constexpr size_t kChunkBytes = 0x100000;

DWORD chunkOf(size_t left) {
    return left > kChunkBytes ? DWORD(kChunkBytes) : DWORD(left);
}
} // namespace

size_t readFileChunks(HANDLE file, void *out, size_t size) {
    auto *bytes = static_cast<uint8_t *>(out);
    size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        // A read that succeeds with 0 bytes is the end of the file; without that test the loop
        // would never finish.
        if (!ReadFile(file, bytes + done, chunkOf(size - done), &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

bool writeFileChunks(HANDLE file, const void *data, size_t size, DWORD *error) {
    const auto *bytes = static_cast<const uint8_t *>(data);
    size_t done = 0;
    while (done < size) {
        DWORD wrote = 0;
        const BOOL succeeded = WriteFile(file, bytes + done, chunkOf(size - done), &wrote, nullptr);
        // GetLastError means nothing after a call that succeeded, so a write that took 0 bytes
        // gets an error code of its own.
        if (!succeeded || wrote == 0) {
            *error = succeeded ? DWORD(ERROR_WRITE_FAULT) : GetLastError();
            return false;
        }
        done += wrote;
    }
    return true;
}
