/*
 * Scrambles and restores save bytes with a generator whose stream depends on its seed alone, and
 * computes the CRC-32. The clock seeds one generator, whose first output becomes the stored seed
 * of a second, which supplies the stream. XOR undoes itself, so the same seed restores the bytes.
 */
#include "host/saves/scrambler.h"

#include <array>

#include "host/engine/value_blocks_core.h"

// next() also shifts by 32 minus these, and a shift by 32 would be undefined.
static_assert(kScrambleShiftL >= 1 && kScrambleShiftL <= 31 && kScrambleShiftR >= 1 && kScrambleShiftR <= 31);

void ScrambleGenerator::seed(uint32_t s) {
    words[0] = s;
    for (int k = 1; k < 8; ++k) words[k] = s + kScrambleAddends[k - 1];
}

uint32_t ScrambleGenerator::next() {
    const uint32_t a = (words[2] << kScrambleShiftL) | (words[3] >> (32 - kScrambleShiftL));
    const uint32_t b = (words[6] << (32 - kScrambleShiftR)) | (words[7] >> kScrambleShiftR);
    const uint32_t n = a ^ b;
    // Runs downwards so that each word is copied before it is overwritten; the oldest drops out.
    for (int k = 7; k > 0; --k) words[k] = words[k - 1];
    words[0] = n;
    return n;
}

uint32_t drawSeed(uint32_t clockMs) {
    ScrambleGenerator generator;
    generator.seed(clockMs);
    return generator.next();
}

uint32_t SaveScrambler::scramble(uint8_t *bytes, size_t size, uint32_t clockMs) {
    // A generator of its own: the outputs depend on the seed alone, so no lock is needed.
    const uint32_t seed = drawSeed(clockMs);
    ScrambleGenerator generator;
    generator.seed(seed);
    xorWithStream(generator, bytes, size);
    return seed;
}

void SaveScrambler::unscramble(uint8_t *block, size_t total) {
    if (total < 4) return;
    ScrambleGenerator generator;
    // The seed is taken first, since the loop overwrites it. For a total of 10, i runs from 0 to 5
    // and restores six bytes.
    generator.seed(loadU32(block));
    // Forward, so that every byte is read before the one four places back is overwritten.
    for (size_t i = 0; i + 4 < total; ++i) block[i] = block[i + 4] ^ uint8_t(generator.next());
}

namespace {
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();
} // namespace

uint32_t crc32(size_t size, const uint8_t *bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    // With size 0 the start value is merely inverted, giving 0.
    return ~c;
}
