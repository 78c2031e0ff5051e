#include "host/saves/save_files.h"

#include <cstdint>

HANDLE openSaveFile(const char *path) {
    if (!path[0]) return INVALID_HANDLE_VALUE;
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool saveFileSize(HANDLE file, size_t *size) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    if (high != 0) return false;
    *size = low;
    return true;
}

size_t readSaveBytes(HANDLE file, void *out, size_t size) {
    auto *bytes = static_cast<uint8_t *>(out);
    size_t done = 0;
    while (done < size) {
        const size_t left = size - done;
        DWORD chunk = left > 0x100000 ? 0x100000 : DWORD(left), got = 0;
        if (!ReadFile(file, bytes + done, chunk, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

HLOCAL readWholeSaveFile(const char *path, size_t minimum, size_t maximum, size_t *size) {
    HANDLE file = openSaveFile(path);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    size_t length = 0;
    HLOCAL block = nullptr;
    if (saveFileSize(file, &length) && length >= minimum && length <= maximum && length > 0) {
        block = LocalAlloc(LMEM_MOVEABLE, length);
        void *bytes = block ? LocalLock(block) : nullptr;
        bool whole = bytes && readSaveBytes(file, bytes, length) == length;
        if (bytes) LocalUnlock(block);
        if (!whole && block) {
            LocalFree(block);
            block = nullptr;
        }
    }
    CloseHandle(file);
    if (block) *size = length;
    return block;
}

size_t engineBlockLength(HLOCAL block, int32_t statedLength) {
    if (!block || statedLength <= 0) return 0;
    const size_t held = LocalSize(block);
    return size_t(statedLength) < held ? size_t(statedLength) : held;
}
