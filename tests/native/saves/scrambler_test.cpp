// The generator, the whole-block scrambler and the CRC-32.
#include "host/saves/scrambler.h"
#include "tests/harness/random_bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One step written the long way: the word pairs as 64-bit numbers.
uint32_t referenceStep(uint32_t w[8]) {
    // Each pair is read with the lower index as the upper half, so shifting high left brings the
    // top bits of w[3] into w[2], and shifting low right brings the bottom bits of w[6] in above
    // w[7].
    const uint64_t high = uint64_t(w[2]) << 32 | w[3];
    const uint64_t low = uint64_t(w[6]) << 32 | w[7];
    const uint32_t a = uint32_t((high << kScrambleShiftL) >> 32);
    const uint32_t b = uint32_t(low >> kScrambleShiftR);
    // Both halves are taken before this loop because it moves the words they come from. It runs
    // downwards so that each word is read before it is overwritten; running upwards would spread
    // w[0] over all eight.
    for (int k = 7; k > 0; --k) w[k] = w[k - 1];
    w[0] = a ^ b;
    return w[0];
}

// The words a seed gives, written out from the file format's constants C1 to C7 (docs/saves.md):
// the seed, then the seed plus each constant, wrapping at 32 bits.
TEST(ScrambleGenerator, SeedsEveryWordFromTheSeed) {
    struct Case {
        uint32_t seed;
        uint32_t words[8];
    };
    // In the second row 0x80000000 + 0x9E3779B9 is 0x11E3779B9, which wraps to 0x1E3779B9. Adding
    // 0xFFFFFFFF is the same as taking away one, so each word of the third row is one less than in
    // the first.
    const Case cases[] = {
        {0x00000000u,
         {0x00000000u, 0x9E3779B9u, 0x7F4A7C15u, 0x85EBCA6Bu, 0xC2B2AE35u, 0x27D4EB2Fu, 0x165667B1u, 0xD3A2646Cu}},
        {0x80000000u,
         {0x80000000u, 0x1E3779B9u, 0xFF4A7C15u, 0x05EBCA6Bu, 0x42B2AE35u, 0xA7D4EB2Fu, 0x965667B1u, 0x53A2646Cu}},
        {0xFFFFFFFFu,
         {0xFFFFFFFFu, 0x9E3779B8u, 0x7F4A7C14u, 0x85EBCA6Au, 0xC2B2AE34u, 0x27D4EB2Eu, 0x165667B0u, 0xD3A2646Bu}},
    };
    for (const Case &c : cases) {
        ScrambleGenerator g;
        g.seed(c.seed);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(g.words[k], c.words[k]) << std::hex << c.seed << " word " << k;
    }
}

TEST(ScrambleGenerator, StepsAsTheWordPairsShift) {
    for (uint32_t s : {0u, 7u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        ScrambleGenerator g;
        g.seed(s);
        uint32_t w[8];
        // The reference starts from the generator's own seeded words, so a seeding mistake cannot
        // fail here; this test judges the stepping alone.
        for (int k = 0; k < 8; ++k) w[k] = g.words[k];
        for (int step = 0; step < 1000; ++step) {
            ASSERT_EQ(g.next(), referenceStep(w)) << "seed " << s << " step " << step;
            // The whole state is compared after each step, because a wrong word might otherwise
            // reach an output only several steps after the mistake.
            for (int k = 0; k < 8; ++k) ASSERT_EQ(g.words[k], w[k]);
        }
    }
}

// The stream is part of the file format: these outputs must never change.
TEST(ScrambleGenerator, KeepsItsStreamForever) {
    struct Case {
        uint32_t seed;
        uint32_t first[4];
    };
    // These are fixed numbers and not results of referenceStep, so a change made to the generator
    // and the reference alike still fails.
    const Case cases[] = {
        {0x00000000u, {0x2c25f475u, 0xb11b8326u, 0x6a4fba10u, 0x690bc55cu}},
        {0x00003039u, {0x802e9594u, 0x2512e2c6u, 0xda4899f0u, 0x9b37e5bcu}},
        {0xFFFFFFFFu, {0x2e25d475u, 0xb31ba326u, 0x97b05a10u, 0x6f0bdaa3u}},
    };
    for (const Case &c : cases) {
        ScrambleGenerator g;
        g.seed(c.seed);
        for (uint32_t want : c.first) EXPECT_EQ(g.next(), want) << std::hex << c.seed;
    }
}

TEST(ScrambleGenerator, ReseedingForgetsEarlierUse) {
    ScrambleGenerator a, b;
    a.seed(99);
    // 57 steps replace all eight words several times over. A word that seed() left alone would
    // move along to index 7 and be read within the 100 outputs compared below.
    for (int i = 0; i < 57; ++i) a.next();
    a.seed(1234);
    b.seed(1234);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next(), b.next());
}

TEST(SaveScrambler, DifferentMomentsGiveDifferentFilesOfOneBody) {
    const Bytes body = randomBytes(1280, 1);
    Bytes first = body, second = body;
    const uint32_t s1 = SaveScrambler::scramble(first.data(), first.size(), 1000);
    const uint32_t s2 = SaveScrambler::scramble(second.data(), second.size(), 1001);
    EXPECT_NE(s1, s2);
    EXPECT_NE(first, second);
    EXPECT_NE(first, body);
    // The seed depends on the moment alone and not on the body, so the same body at the same
    // moment gives the same file.
    EXPECT_EQ(s1, drawSeed(1000));

    for (auto [seed, scrambled] : {std::pair{s1, first}, std::pair{s2, second}}) {
        // unscramble expects the seed in front of the body, low byte first: 0x01020304 is stored
        // as 4, 3, 2, 1.
        Bytes block{uint8_t(seed), uint8_t(seed >> 8), uint8_t(seed >> 16), uint8_t(seed >> 24)};
        block.insert(block.end(), scrambled.begin(), scrambled.end());
        SaveScrambler::unscramble(block.data(), block.size());
        // The plain body is written from the start of the block, over the seed. With 1280 bytes of
        // body the block has 1284: the plain bytes fill 0 to 1279, and 1280 to 1283 are left over.
        EXPECT_EQ(Bytes(block.begin(), block.end() - 4), body);
        // The last four bytes keep what they held.
        EXPECT_EQ(Bytes(block.end() - 4, block.end()), Bytes(scrambled.end() - 4, scrambled.end()));
    }
}

TEST(SaveScrambler, BodyTakesTheStreamOfTheStoredSeed) {
    Bytes body = randomBytes(64, 2);
    const Bytes plain = body;
    const uint32_t seed = SaveScrambler::scramble(body.data(), body.size(), 0xCAFE);
    ScrambleGenerator g;
    g.seed(seed);
    // Every byte uses up one whole 32-bit output, of which only the low eight bits are kept.
    // EXPECT_EQ evaluates its arguments once, so g moves exactly one step for each byte.
    for (size_t i = 0; i < body.size(); ++i) EXPECT_EQ(body[i], uint8_t(plain[i] ^ g.next())) << i;
}

TEST(SaveScrambler, EmptyBodiesAndShortBlocks) {
    // No bytes: a seed is still drawn.
    EXPECT_EQ(SaveScrambler::scramble(nullptr, 0, 55), drawSeed(55));
    // A block of only a seed: empty body, the buffer unchanged.
    Bytes block{1, 2, 3, 4};
    SaveScrambler::unscramble(block.data(), block.size());
    EXPECT_EQ(block, (Bytes{1, 2, 3, 4}));
    // Shorter than a seed: left alone.
    Bytes tiny{9, 9};
    // Taking the seed's four bytes from a size_t of 2 would wrap to a huge body length, so this
    // size needs its own check.
    SaveScrambler::unscramble(tiny.data(), tiny.size());
    EXPECT_EQ(tiny, (Bytes{9, 9}));
}

TEST(SaveScrambler, SeedZeroIsAnOrdinarySeed) {
    Bytes block{0, 0, 0, 0, 10, 20, 30};
    SaveScrambler::unscramble(block.data(), block.size());
    ScrambleGenerator g;
    g.seed(0);
    const uint8_t o0 = uint8_t(g.next()), o1 = uint8_t(g.next()), o2 = uint8_t(g.next());
    // The low bytes of the first three outputs for seed 0 are 0x75, 0x26 and 0x10, so 10, 20, 30
    // become 127, 50, 14. The four bytes behind them are the old contents of positions 3 to 6.
    EXPECT_EQ(block, (Bytes{uint8_t(10 ^ o0), uint8_t(20 ^ o1), uint8_t(30 ^ o2), 0, 10, 20, 30}));
    EXPECT_NE(block[0], 10) << "seed 0 must scramble too";
}

// Two generators whose outputs differ only above the low byte.
struct LowByteGenerator {
    uint32_t count = 0;
    uint32_t high;
    uint32_t next() {
        ++count;
        // The shift leaves the low byte to count * 37, which is the same in both generators. Their
        // first outputs are 0x01234525 and 0x0FEDCB25.
        return (high * count) << 8 | (count * 37u & 0xFF);
    }
};

TEST(SaveScrambler, OnlyTheLowByteOfEachOutputCounts) {
    Bytes a = randomBytes(300, 3), b = a;
    LowByteGenerator g1{0, 0x12345}, g2{0, 0xFEDCB};
    xorWithStream(g1, a.data(), a.size());
    xorWithStream(g2, b.data(), b.size());
    EXPECT_EQ(a, b);
}

TEST(Crc32, AgreesWithZlib) {
    EXPECT_EQ(crc32(0, nullptr), 0u);
    const uint8_t check[] = "123456789";
    // The size of nine leaves out the string's closing zero byte, which would change the checksum.
    EXPECT_EQ(crc32(9, check), 0xCBF43926u);
    for (size_t size : {size_t(1), size_t(3), size_t(255), size_t(1280), size_t(20480), size_t(100003)}) {
        const Bytes bytes = randomBytes(size, unsigned(size));
        // The leading :: selects zlib's function, which takes a running checksum first and the
        // size last; the other one takes size, then data.
        EXPECT_EQ(crc32(bytes.size(), bytes.data()), uint32_t(::crc32(0L, bytes.data(), uInt(bytes.size())))) << size;
    }
    // Long runs of zeros would leave a checksum register that started at zero unchanged, so they
    // show that the starting value is right.
    const Bytes zeros(4096, 0), ones(4096, 0xFF);
    EXPECT_EQ(crc32(zeros.size(), zeros.data()), uint32_t(::crc32(0L, zeros.data(), uInt(zeros.size()))));
    EXPECT_EQ(crc32(ones.size(), ones.data()), uint32_t(::crc32(0L, ones.data(), uInt(ones.size()))));
}

} // namespace
