/*
 * Reads and writes the block layouts byte by byte, low byte first, so no field needs alignment.
 * The writers rely on a buffer of the size the matching constant or size function gives; the
 * readers are told the block's real size and stay within it.
 */
#include "host/engine/value_blocks_core.h"

#include <cstring>

uint32_t loadU32(const uint8_t *p) {
    // Each byte is widened before its shift, so a high top byte cannot reach an int's sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeU32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void writeIntBlock(uint8_t *out, int32_t value) {
    storeU32(out, kIntTag);
    storeU32(out + 4, uint32_t(value));
}

void writeStringBlock(uint8_t *out, const char *text, size_t length) {
    storeU32(out, kStringTag);
    memcpy(out + 4, text, length);
    out[4 + length] = 0;
}

int32_t readBlockInt(const uint8_t *block, size_t blockSize) {
    if (blockSize < kIntBlockSize) return 0;
    return int32_t(loadU32(block + 4));
}

size_t readBlockText(const uint8_t *block, size_t blockSize, char *out, size_t cap) {
    if (cap == 0) return 0;
    size_t n = 0;
    if (blockSize > 4) {
        const size_t avail = blockSize - 4;
        while (n < avail && n + 1 < cap && block[4 + n] != 0) ++n;
        memcpy(out, block + 4, n);
    }
    out[n] = 0;
    return n;
}

void writeStringVariable(uint8_t *out, const char *text, size_t length) {
    out[0] = kStringKind;
    out[1] = uint8_t(length);
    out[2] = uint8_t(length >> 8);
    memcpy(out + 3, text, length);
}

long readStringVariable(const uint8_t *block, size_t blockSize, char *out, size_t cap) {
    if (blockSize < 1 || block[0] != kStringKind) return -1;
    size_t length = 0;
    // A block of 1 or 2 bytes with the right kind has no full length field and reads as empty
    // text.
    if (blockSize >= 3) {
        length = size_t(block[1]) | size_t(block[2]) << 8;
        // A 10-byte block that claims 20 bytes of text yields 7.
        if (length > blockSize - 3) length = blockSize - 3; // never past what the block holds
    }
    if (cap == 0) return 0;
    if (length > cap - 1) length = cap - 1;
    if (length) memcpy(out, block + 3, length);
    out[length] = 0;
    return long(length);
}
