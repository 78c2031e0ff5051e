// Save files are scrambled: behind a 4-byte seed, every byte is XORed with the low byte of one
// output of a small word generator started from that seed. The system save also carries a
// CRC-32. Pure: no windows.h; the Win32 layers pass the millisecond clock in.
#pragma once
#include <cstddef>
#include <cstdint>

// The generator's fixed parameters. They are part of the file format (docs/saves.md): files
// written under other values cannot be read, so these never change.
inline constexpr uint32_t kScrambleAddends[7] = {
    0x9E3779B9u, 0x7F4A7C15u, 0x85EBCA6Bu, 0xC2B2AE35u, 0x27D4EB2Fu, 0x165667B1u, 0xD3A2646Cu,
};
inline constexpr unsigned kScrambleShiftL = 13; // applied to the pair (W2, W3)
inline constexpr unsigned kScrambleShiftR = 7;  // applied to the pair (W6, W7)

// words[0] is the newest output, words[7] the oldest kept.
struct ScrambleGenerator {
    uint32_t words[8];

    void seed(uint32_t s);
    uint32_t next();
};

// XORs each byte with the low byte of the generator's next output, in order. A template so that
// tests can drive it with generators of their own.
template <class Generator> void xorWithStream(Generator &generator, uint8_t *bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes[i] ^= uint8_t(generator.next());
}

// The whole-block form of the system saves: [seed][body], the body on the stream of the seed.
struct SaveScrambler {
    // Scrambles size bytes in place under a seed drawn from the clock and returns that seed,
    // which the caller stores in front of them.
    static uint32_t scramble(uint8_t *bytes, size_t size, uint32_t clockMs);
    // block holds [seed][scrambled body], total bytes in all. Afterwards the plain body
    // (total - 4 bytes) stands at the start; the last 4 bytes keep what they held. Blocks
    // shorter than the seed are left alone.
    static void unscramble(uint8_t *block, size_t total);
};

// The first output of a generator seeded with the clock: the seed that a save stores.
uint32_t drawSeed(uint32_t clockMs);

// CRC-32 of IEEE 802.3, reflected (polynomial 0xEDB88320, start and final complement).
uint32_t crc32(size_t size, const uint8_t *bytes);
