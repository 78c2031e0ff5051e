// The system save's trailer: its checksum and the difference that a load carries on.
#include "host/saves/system_save_core.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/engine/value_blocks_core.h"
#include "host/saves/scrambler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A "VESKSYS.SAV" image as the writer lays it out.
Bytes systemFile(Bytes block, uint32_t clock, TrailerMemory memory) {
    const uint32_t seed = SaveScrambler::scramble(block.data(), block.size(), clock);
    Bytes file(4);
    storeU32(file.data(), seed);
    file.insert(file.end(), block.begin(), block.end());
    file.resize(file.size() + 4);
    storeU32(file.data() + file.size() - 4, systemTrailer(file.data() + 4, block.size(), memory));
    return file;
}

Bytes integers(size_t count, int32_t first) {
    Bytes block;
    for (size_t i = 0; i < count; ++i) {
        block.push_back(1);
        block.resize(block.size() + 4);
        storeU32(block.data() + block.size() - 4, uint32_t(first + int32_t(i)));
    }
    return block;
}

// The format's minimum sizes are five bytes a variable (each an integer), and no maximum is
// below its minimum; what the loads make of files at these sizes is tested below.
static_assert(kSystemFileMinimum == size_t(kSystemCount) * 5);
static_assert(kSubFileMinimum == size_t(kSubCount) * 5);
static_assert(kSystemFileMaximum > kSystemFileMinimum && kSubFileMaximum > kSubFileMinimum);

TEST(SystemSave, OnlyBlocksStartingWithAnIntegerAreKept) {
    struct Case {
        Bytes block;
        bool accepted;
    };
    const Case cases[] = {{{}, false},        {{1}, true},  {{1, 0, 0, 0, 0}, true},
                          {{2, 0, 0}, false}, {{0}, false}, {{0xFF}, false}};
    for (const Case &c : cases) EXPECT_EQ(variableBlockAccepted(c.block.data(), c.block.size()), c.accepted);
}

TEST(SystemSave, FreshTrailerIsThePlainChecksum) {
    const Bytes file = systemFile(integers(256, 0), 42, {0, 0});
    ASSERT_EQ(file.size(), 4 + 1280 + 4u);
    const TrailerMemory read = readTrailer(file.data(), file.size());
    EXPECT_EQ(read.loadedTrailer, loadU32(file.data() + file.size() - 4));
    EXPECT_EQ(read.loadedChecksum, crc32(1280, file.data() + 4));
    EXPECT_EQ(read.loadedTrailer, read.loadedChecksum);
}

TEST(SystemSave, AlteredTrailerCarriesItsDifferenceOn) {
    Bytes file = systemFile(integers(256, 5), 7, {0, 0});
    // Someone changed the trailer: it is now 3 less than the checksum.
    storeU32(file.data() + file.size() - 4, loadU32(file.data() + file.size() - 4) - 3);
    const TrailerMemory memory = readTrailer(file.data(), file.size());
    EXPECT_EQ(memory.loadedTrailer - memory.loadedChecksum, uint32_t(-3));

    // Every later file of the run differs from its own checksum by the same amount.
    for (uint32_t clock : {100u, 200u}) {
        const Bytes next = systemFile(integers(256, int32_t(clock)), clock, memory);
        const TrailerMemory again = readTrailer(next.data(), next.size());
        EXPECT_EQ(again.loadedTrailer - again.loadedChecksum, uint32_t(-3));
    }
}

TEST(SystemSave, TrailerArithmeticWrapsModulo32Bits) {
    const uint8_t bytes[] = {1, 2, 3};
    const uint32_t crc = crc32(3, bytes);
    struct Case {
        TrailerMemory memory;
        uint32_t want;
    };
    const Case cases[] = {
        {{0, 0}, crc}, {{0, 1}, crc - 1},           {{0xFFFFFFFFu, 0}, crc + 0xFFFFFFFFu},
        {{5, 5}, crc}, {{0, 0xFFFFFFFFu}, crc + 1},
    };
    for (const Case &c : cases) EXPECT_EQ(systemTrailer(bytes, 3, c.memory), c.want);
}

TEST(SystemSave, ShortImagesReadAsNoTrailer) {
    const Bytes tiny(7, 0xAA);
    const TrailerMemory memory = readTrailer(tiny.data(), tiny.size());
    EXPECT_EQ(memory.loadedTrailer, 0u);
    EXPECT_EQ(memory.loadedChecksum, 0u);
    // Exactly seed and trailer: the checksum of nothing is 0.
    const Bytes eight{0, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(readTrailer(eight.data(), eight.size()).loadedTrailer, 9u);
    EXPECT_EQ(readTrailer(eight.data(), eight.size()).loadedChecksum, 0u);
}

// A "VESKSUB.SAV" image: seed and scrambled block, no trailer.
Bytes subFile(Bytes block, uint32_t clock) {
    const uint32_t seed = SaveScrambler::scramble(block.data(), block.size(), clock);
    Bytes file(4);
    storeU32(file.data(), seed);
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

TEST(SystemImage, WrittenImagesDecodeToTheirBlocks) {
    const Bytes block = integers(256, -40);
    Bytes file = systemFile(block, 9, {0, 0});
    const uint32_t trailer = loadU32(file.data() + file.size() - 4);
    const SystemImage decoded = decodeSystemImage(file.data(), file.size(), true);
    ASSERT_EQ(decoded.verdict, ImageVerdict::accepted);
    EXPECT_EQ(decoded.plainSize, block.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + long(decoded.plainSize)), block);
    EXPECT_EQ(decoded.memory.loadedTrailer, trailer);
    EXPECT_EQ(decoded.memory.loadedChecksum, trailer) << "a fresh trailer is the plain checksum";

    const Bytes subBlock = integers(4096, 3);
    Bytes sub = subFile(subBlock, 11);
    const SystemImage subDecoded = decodeSystemImage(sub.data(), sub.size(), false);
    ASSERT_EQ(subDecoded.verdict, ImageVerdict::accepted);
    EXPECT_EQ(Bytes(sub.begin(), sub.begin() + long(subDecoded.plainSize)), subBlock);
    EXPECT_EQ(subDecoded.memory.loadedTrailer, 0u) << "no trailer in the second file";
}

TEST(SystemImage, RefusesWhatCannotBeASave) {
    struct Case {
        const char *what;
        Bytes image;
        bool withTrailer;
        ImageVerdict verdict;
        bool trailerRead;
    };
    Bytes textFirst = integers(256, 0);
    textFirst[0] = 2;
    const Case cases[] = {
        {"empty", {}, true, ImageVerdict::tooShort, false},
        {"one byte short", Bytes(kSystemFileMinimum - 1, 0), true, ImageVerdict::tooShort, false},
        {"second file one byte short", Bytes(kSubFileMinimum - 1, 0), false, ImageVerdict::tooShort, false},
        {"first plain byte not an integer's", systemFile(textFirst, 5, {0, 0}), true, ImageVerdict::notVariables, true},
        {"second file's first plain byte", subFile(Bytes(kSubFileMinimum, 0), 5), false, ImageVerdict::notVariables,
         false},
    };
    for (const Case &c : cases) {
        Bytes image = c.image;
        const uint32_t trailer = image.size() >= 4 ? loadU32(image.data() + image.size() - 4) : 0;
        const SystemImage decoded = decodeSystemImage(image.data(), image.size(), c.withTrailer);
        EXPECT_EQ(decoded.verdict, c.verdict) << c.what;
        EXPECT_EQ(decoded.plainSize, 0u) << c.what;
        // The trailer of a file that could be read is kept even when its variables are refused.
        EXPECT_EQ(decoded.memory.loadedTrailer, c.trailerRead ? trailer : 0u) << c.what;
    }
}

TEST(SystemImage, SizesAtTheLimitsAreJudgedByTheirBytes) {
    // The shortest file loaded is the minimum itself, seed and trailer included.
    Bytes block = integers(256, 1);
    block.resize(kSystemFileMinimum - 8);
    Bytes minimal = systemFile(block, 3, {0, 0});
    ASSERT_EQ(minimal.size(), kSystemFileMinimum);
    const SystemImage decoded = decodeSystemImage(minimal.data(), minimal.size(), true);
    EXPECT_EQ(decoded.verdict, ImageVerdict::accepted);
    EXPECT_EQ(Bytes(minimal.begin(), minimal.begin() + long(decoded.plainSize)), block);
    // Sizes past the longest save are refused before a byte is looked at: the image need not
    // even be there.
    uint8_t none[1] = {0};
    EXPECT_EQ(decodeSystemImage(none, kSystemFileMaximum + 1, true).verdict, ImageVerdict::tooLong);
    EXPECT_EQ(decodeSystemImage(none, kSubFileMaximum + 1, false).verdict, ImageVerdict::tooLong);
}

} // namespace

// What a load leaves each system file in, and so whether this run may write it.
TEST(SystemFileState, OnlyALoadOfThisRunGivesTheRightToWrite) {
    using S = SystemFileState;
    using F = LoadFinding;
    struct Case {
        S before;
        F finding;
        bool setAsideWorks;
        bool setsAside;
        S after;
    };
    const Case cases[] = {
        {S::unread, F::loaded, false, false, S::ours},     {S::unread, F::absent, false, false, S::ours},
        {S::unread, F::unusable, true, true, S::ours},     // moved aside first
        {S::unread, F::unusable, false, true, S::kept},    // stays where it is: left alone
        {S::unread, F::undecided, true, false, S::unread}, // nothing learnt: still not ours
        {S::kept, F::loaded, false, false, S::ours},       // a later load that reads it
        {S::kept, F::unusable, false, true, S::kept},      {S::kept, F::undecided, false, false, S::kept},
        {S::ours, F::unusable, true, false, S::ours}, // the run's own file, held a moment
        {S::ours, F::undecided, false, false, S::ours},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mustSetAside(c.before, c.finding), c.setsAside) << int(c.before) << " " << int(c.finding);
        const bool moved = c.setsAside && c.setAsideWorks;
        EXPECT_EQ(stateAfterLoad(c.before, c.finding, moved), c.after) << int(c.before) << " " << int(c.finding);
    }
}

TEST(SystemFileState, TheSecondFileFollowsAFirstThatDidNotLoad) {
    using S = SystemFileState;
    EXPECT_EQ(subFindingUnloaded(S::ours, false), LoadFinding::absent);
    // A fresh first file: the second must not outlive it unread.
    EXPECT_EQ(subFindingUnloaded(S::ours, true), LoadFinding::unusable);
    // The first file is left alone: the pair stays as it was.
    EXPECT_EQ(subFindingUnloaded(S::kept, true), LoadFinding::undecided);
    EXPECT_EQ(subFindingUnloaded(S::unread, true), LoadFinding::undecided);
}

namespace {

TEST(EarlierCopyNames, OnlyTheTwoGenerationsOfASaveName) {
    struct Case {
        const char *name;
        int generation;
        const char *copy; // null: none
    };
    const Case cases[] = {
        {"VESKSYS.SAV", 1, "VESKSYS.SA1"}, {"VESKSUB.SAV", 2, "VESKSUB.SA2"}, {"VESKSYS.SAV", 0, nullptr},
        {"VESKSYS.SAV", 3, nullptr},       {"VESK.ID", 1, nullptr},           {"SAV", 1, nullptr},
    };
    for (const Case &c : cases) {
        char out[16] = "x";
        EXPECT_EQ(earlierCopyName(c.name, c.generation, out, sizeof out), c.copy != nullptr) << c.name;
        EXPECT_STREQ(out, c.copy ? c.copy : "") << c.name << " " << c.generation;
    }
    char tiny[11];
    EXPECT_FALSE(earlierCopyName("VESKSYS.SAV", 1, tiny, sizeof tiny)) << "no room for the NUL";
}

// A pair image as the host writes one: the second seed drawn from the first, or not.
struct PairImage {
    Bytes system, sub;
};
PairImage pairImage(uint32_t clock, bool oneWrite, Bytes systemBlock, Bytes subBlock) {
    PairImage pair;
    const uint32_t seed = drawSeed(clock);
    const uint32_t subSeed = oneWrite ? pairedSubSeed(seed) : drawSeed(clock + 1);
    pair.system.resize(4);
    storeU32(pair.system.data(), seed);
    scrambleOnSeed(systemBlock.data(), systemBlock.size(), seed);
    pair.system.insert(pair.system.end(), systemBlock.begin(), systemBlock.end());
    pair.system.resize(pair.system.size() + 4);
    storeU32(pair.system.data() + pair.system.size() - 4,
             systemTrailer(pair.system.data() + 4, systemBlock.size(), {}));
    pair.sub.resize(4);
    storeU32(pair.sub.data(), subSeed);
    scrambleOnSeed(subBlock.data(), subBlock.size(), subSeed);
    pair.sub.insert(pair.sub.end(), subBlock.begin(), subBlock.end());
    return pair;
}

TEST(SystemPairs, OnlyOneWritesDecodingFilesAreAPair) {
    const Bytes system = integers(256, 40), sub = integers(4096, 50);
    struct Case {
        const char *what;
        bool oneWrite;
        size_t systemCut, subCut; // bytes kept, 0 for all
        PairVerdict verdict;
    };
    const Case cases[] = {
        {"one write", true, 0, 0, PairVerdict::usable},
        {"two writes", false, 0, 0, PairVerdict::twoWrites},
        {"first cut short", true, 1279, 0, PairVerdict::systemUnusable},
        {"second cut short", true, 0, 20479, PairVerdict::subUnusable},
    };
    for (const Case &c : cases) {
        for (uint32_t clock : {0u, 12345u, 0xFFFFFFFFu}) {
            PairImage pair = pairImage(clock, c.oneWrite, system, sub);
            if (c.systemCut) pair.system.resize(c.systemCut);
            if (c.subCut) pair.sub.resize(c.subCut);
            const PairJudgement judged =
                judgeSystemPair(pair.system.data(), pair.system.size(), pair.sub.data(), pair.sub.size());
            EXPECT_EQ(judged.verdict, c.verdict) << c.what << " " << clock;
            if (judged.verdict != PairVerdict::usable) continue;
            EXPECT_EQ(Bytes(pair.system.begin(), pair.system.begin() + judged.systemPlainSize), system);
            EXPECT_EQ(Bytes(pair.sub.begin(), pair.sub.begin() + judged.subPlainSize), sub);
            EXPECT_EQ(judged.memory.loadedTrailer, judged.memory.loadedChecksum) << "a fresh trailer";
        }
    }
    // A first file whose first plain byte is not an integer's is no pair either.
    Bytes textFirst = system;
    textFirst[0] = 2;
    PairImage pair = pairImage(7, true, textFirst, sub);
    EXPECT_EQ(judgeSystemPair(pair.system.data(), pair.system.size(), pair.sub.data(), pair.sub.size()).verdict,
              PairVerdict::systemUnusable);
}

TEST(SystemPairs, TheSecondSeedIsNeitherTheFirstNorTheClocks) {
    for (uint32_t seed : {0u, 1u, 0x53554221u, 0xDEADBEEFu}) {
        EXPECT_NE(pairedSubSeed(seed), seed);
        EXPECT_EQ(pairedSubSeed(seed), pairedSubSeed(seed));
        EXPECT_NE(pairedSubSeed(seed), pairedSubSeed(seed + 1));
    }
}

TEST(SystemPairs, AWriteIsSkippedOnlyForTheSameKnownBytes) {
    const uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
    struct Case {
        const uint8_t *now;
        size_t nowSize;
        const uint8_t *held;
        size_t heldSize;
        bool known, same;
    };
    const Case cases[] = {
        {a, 3, a, 3, true, true},   {a, 3, b, 3, true, false}, {a, 3, a, 2, true, false},
        {a, 3, a, 3, false, false}, {a, 0, b, 0, true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sameVariables(c.now, c.nowSize, c.held, c.heldSize, c.known), c.same)
            << c.nowSize << " " << c.heldSize << " " << c.known;
}

} // namespace
