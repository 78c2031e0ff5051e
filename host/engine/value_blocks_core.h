// Byte layouts of the blocks that carry values between the host and the engine.
// Pure: works on plain buffers; the Win32 layer allocates and locks the blocks.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kIntTag = 1;
inline constexpr uint32_t kStringTag = 2;
inline constexpr uint8_t kIntKind = 1;
inline constexpr uint8_t kStringKind = 2;
inline constexpr size_t kIntBlockSize = 8;
inline constexpr size_t kMaxVariableText = 65535; // the length field is 16 bits

uint32_t loadU32(const uint8_t *p);
void storeU32(uint8_t *p, uint32_t v);

// Integer block: tag 1, the value.
void writeIntBlock(uint8_t *out, int32_t value);
// String block: tag 2, the text with its NUL, 3 spare bytes; size = length + 8.
inline size_t stringBlockSize(size_t length) {
    return length + 8;
}
void writeStringBlock(uint8_t *out, const char *text, size_t length);
// The 32-bit value at offset 4, whatever the tag. blockSize < 8 reads as 0.
int32_t readBlockInt(const uint8_t *block, size_t blockSize);
// The text from offset 4 up to its NUL, the block's end or cap - 1 bytes, whichever comes first;
// always NUL-terminated in out. Returns the number of bytes copied.
size_t readBlockText(const uint8_t *block, size_t blockSize, char *out, size_t cap);

// String variable: kind 2, 16-bit length (unaligned), the text without terminator.
inline size_t stringVariableSize(size_t length) {
    return length + 3;
}
void writeStringVariable(uint8_t *out, const char *text, size_t length);
// -1 when the block is not a string variable; else the bytes copied into out (cut to cap - 1
// and to what the block really holds), NUL-terminated.
long readStringVariable(const uint8_t *block, size_t blockSize, char *out, size_t cap);
