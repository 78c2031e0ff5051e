// Movable local blocks, as the host and the engine hand them to each other, for tests.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The bytes of a block, all LocalSize of them.
inline Bytes blockBytes(HLOCAL block) {
    const size_t size = LocalSize(block);
    auto *p = static_cast<const uint8_t *>(LocalLock(block));
    Bytes bytes(p, p + size);
    LocalUnlock(block);
    return bytes;
}

// A new movable block holding bytes; the receiver frees it.
inline HLOCAL blockOf(const Bytes &bytes) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) memcpy(LocalLock(block), bytes.data(), bytes.size());
    LocalUnlock(block);
    return block;
}
