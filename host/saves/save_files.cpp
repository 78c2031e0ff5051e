/*
 * Turns a save file on disk into a movable memory block, or into an outcome saying why not. The
 * whole-file read opens with a wait, sizes the file, checks the size against the caller's maximum,
 * and only then allocates and fills the block.
 */
#include "host/saves/save_files.h"

#include <cstdint>

#include "host/engine/file_bytes.h"
#include "host/engine/file_reading.h"
#include "host/engine/scoped.h"

HANDLE openSaveFile(const char *path) {
    if (!path[0]) return INVALID_HANDLE_VALUE;
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

namespace {
// The file's size; false when it cannot be told.
bool saveFileSize(HANDLE file, size_t *size) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    // 0xFFFFFFFF is also a valid low half of a size, so the last error decides.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    // Beyond 4 GB: longer than any save.
    *size = high != 0 ? SIZE_MAX : low;
    return true;
}
} // namespace

SaveFileImage readWholeSaveFile(const char *path, size_t maximum, DWORD waitMs) {
    const ReadingFile opened = openReadingWaiting(path, waitMs);
    const OwnedHandle file(opened.handle);
    if (opened.outcome == FileReading::absent) return {nullptr, 0, SaveRead::absent, 0};
    if (opened.outcome != FileReading::opened) return {nullptr, 0, SaveRead::unreadable, opened.error};
    size_t length = 0;
    if (!saveFileSize(file.handle, &length)) return {nullptr, 0, SaveRead::unreadable, GetLastError()};
    // An oversized file is refused before any memory is taken for it; SIZE_MAX from above ends
    // here too.
    if (length == 0 || length > maximum) return {nullptr, 0, SaveRead::outOfSize, 0};
    OwnedBlock block(LocalAlloc(LMEM_MOVEABLE, length));
    if (!block.block) return {nullptr, 0, SaveRead::noMemory, ERROR_NOT_ENOUGH_MEMORY};
    {
        // The inner scope ends the lock before the block is handed over.
        LockedBlock locked(block.block);
        if (!locked.bytes) return {nullptr, 0, SaveRead::noMemory, ERROR_NOT_ENOUGH_MEMORY};
        // A file that shrank since it was sized comes up short here and counts as unreadable.
        if (readFileChunks(file.handle, locked.bytes, length) != length)
            return {nullptr, 0, SaveRead::unreadable, GetLastError()};
    }
    return {block.release(), length, SaveRead::read, 0};
}

size_t engineBlockLength(HLOCAL block, int32_t statedLength) {
    if (!block || statedLength <= 0) return 0;
    // A stated 100 over a block of 64 bytes gives 64.
    const size_t held = LocalSize(block);
    return size_t(statedLength) < held ? size_t(statedLength) : held;
}
