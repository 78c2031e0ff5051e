// The slot file: its header and the one stream that covers header and body.
#include "host/saves/slot_save_core.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/engine/value_blocks_core.h"
#include "host/saves/scrambler.h"
#include "tests/harness/random_bytes.h"
#include "tests/harness/slot_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(SlotHeader, CopiesTheFirstTwoValuesWithoutLookingAtKinds) {
    // Each value takes five bytes, a kind and then four bytes of data. The kinds here are 2 and 7,
    // and the last three bytes lie past the second value, so none of these may reach the header.
    const Bytes block{2, 0x65, 0, 0, 0, 7, 0xFB, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    uint8_t header[kSlotHeaderSize];
    makeSlotHeader(0x01020304, block.data(), block.size(), header);
    // The seed comes first, low byte first, then four zero bytes, then block bytes 1 to 4 and 6 to
    // 9.
    EXPECT_EQ(Bytes(header, header + 16), (Bytes{4, 3, 2, 1, 0, 0, 0, 0, 0x65, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}));
}

TEST(SlotHeader, ShortBlocksLeaveTheMissingBytesZero) {
    struct Case {
        Bytes block;
        Bytes values; // header bytes 8..15
    };
    // In the last case bytes 1 to 4 fill the first value, byte 5 is a kind and is skipped, and
    // byte 6 gives the 5 that starts the second value.
    const Case cases[] = {
        {{}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 9, 8}, {9, 8, 0, 0, 0, 0, 0, 0}},
        {{1, 9, 8, 7, 6, 1, 5}, {9, 8, 7, 6, 5, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        // The buffer starts out uninitialised, so the zeros expected below have to be written by
        // makeSlotHeader itself.
        uint8_t header[kSlotHeaderSize];
        makeSlotHeader(1, c.block.data(), c.block.size(), header);
        EXPECT_EQ(Bytes(header + 8, header + 16), c.values);
    }
}

TEST(SlotStream, HeaderTakesTheFirstTwelveOutputsAndTheBodyTheRest) {
    const Bytes plainBody = randomBytes(500, 4);
    uint8_t header[kSlotHeaderSize];
    makeSlotHeader(0xABCDEF01, plainBody.data(), plainBody.size(), header);
    const Bytes plainHeader(header, header + 16);
    Bytes body = plainBody;
    applySlotStream(header, body.data(), body.size());

    ScrambleGenerator g;
    g.seed(0xABCDEF01);
    EXPECT_EQ(Bytes(header, header + 4), Bytes(plainHeader.begin(), plainHeader.begin() + 4)) << "seed stays plain";
    for (size_t i = 4; i < 16; ++i) EXPECT_EQ(header[i], uint8_t(plainHeader[i] ^ g.next())) << i;
    // g is not seeded again between the two loops: header bytes 4 to 15 use twelve outputs, and
    // the first body byte takes the thirteenth. Restarting the stream for the body would make
    // existing files unreadable.
    for (size_t i = 0; i < body.size(); ++i) EXPECT_EQ(body[i], uint8_t(plainBody[i] ^ g.next())) << i;

    // Reading is the same XOR.
    applySlotStream(header, body.data(), body.size());
    // The second call finds the same seed because the first left header bytes 0 to 3 plain. Had
    // they been scrambled too, the header alone could not undo the stream.
    EXPECT_EQ(Bytes(header, header + 16), plainHeader);
    EXPECT_EQ(body, plainBody);
}

TEST(SlotStream, SeedZeroMeansStoredPlain) {
    Bytes body = randomBytes(40, 5);
    const Bytes plain = body;
    uint8_t header[kSlotHeaderSize];
    makeSlotHeader(0, body.data(), body.size(), header);
    const Bytes plainHeader(header, header + 16);
    applySlotStream(header, body.data(), body.size());
    // Zero is a marker in slot files and not a seed, unlike in SaveScrambler, where a block with
    // seed 0 is still scrambled.
    EXPECT_EQ(Bytes(header, header + 16), plainHeader);
    EXPECT_EQ(body, plain);
    // The value comes from block bytes 1 to 4, just past the first kind byte. Reading it has to
    // respect the zero marker as well, or a plain value would come out scrambled.
    EXPECT_EQ(slotHeaderValue(header), int32_t(loadU32(plain.data() + 1)));
}

TEST(SlotStream, TwoSeedsTwoFilesOneGame) {
    const Bytes game = randomBytes(25600, 6);
    Bytes a = game, b = game;
    uint8_t ha[kSlotHeaderSize], hb[kSlotHeaderSize];
    // The header must be made before the stream is applied, since it copies its two values from
    // the block as it stands and has to copy them plain.
    makeSlotHeader(drawSeed(10), a.data(), a.size(), ha);
    makeSlotHeader(drawSeed(11), b.data(), b.size(), hb);
    applySlotStream(ha, a.data(), a.size());
    applySlotStream(hb, b.data(), b.size());
    EXPECT_NE(a, b);
    EXPECT_NE(Bytes(ha, ha + 16), Bytes(hb, hb + 16));
    applySlotStream(ha, a.data(), a.size());
    applySlotStream(hb, b.data(), b.size());
    EXPECT_EQ(a, game);
    EXPECT_EQ(b, game);
}

TEST(SlotStream, HeaderValueReadsThroughTheScrambling) {
    for (int32_t value : {100, 101, -5, INT32_MIN, INT32_MAX}) {
        Bytes block{1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
        storeU32(block.data() + 1, uint32_t(value));
        uint8_t header[kSlotHeaderSize];
        makeSlotHeader(drawSeed(uint32_t(value)), block.data(), block.size(), header);
        // With no body only the header is scrambled, which is all that slotHeaderValue needs: a
        // slot's value can be read without its variables.
        applySlotStream(header, nullptr, 0);
        // Bytes 8 to 11 take the fifth to eighth outputs, because bytes 4 to 7 use the first four.
        // A reader has to step past those four before it can recover the value.
        EXPECT_NE(int32_t(loadU32(header + 8)), value) << "stored scrambled";
        EXPECT_EQ(slotHeaderValue(header), value);
    }
}

TEST(SlotImage, DecodesToThePlainHeaderAndBlock) {
    // Both forms of file are covered: seed 0 gives an image stored plain, the drawn seed a
    // scrambled one.
    for (uint32_t seed : {0u, drawSeed(77)}) {
        const Bytes block = randomBytes(3000, 8);
        Bytes image = slotImageOf(block, seed);
        uint8_t plainHeader[kSlotHeaderSize];
        makeSlotHeader(seed, block.data(), block.size(), plainHeader);
        // Decoding works in place, so afterwards image itself holds the plain header and, from
        // byte 16 on, the plain block. The result only adds the verdict and the block's size.
        const SlotImage decoded = decodeSlotImage(image.data(), image.size());
        ASSERT_EQ(decoded.verdict, ImageVerdict::accepted) << seed;
        EXPECT_EQ(decoded.blockSize, block.size());
        EXPECT_EQ(Bytes(image.begin(), image.begin() + 16), Bytes(plainHeader, plainHeader + 16)) << seed;
        EXPECT_EQ(Bytes(image.begin() + 16, image.end()), block) << seed;
    }
}

TEST(SlotImage, RefusesFilesThatHoldNoGame) {
    // A whole header and one byte of variables is the least a save can be; the kinds of the
    // variables are the engine's to judge.
    struct Case {
        size_t size;
        ImageVerdict verdict;
    };
    const Case cases[] = {{0, ImageVerdict::tooShort},
                          {15, ImageVerdict::tooShort},
                          {16, ImageVerdict::tooShort},
                          {17, ImageVerdict::accepted}};
    for (const Case &c : cases) {
        // The filling is arbitrary and gives the seed 0xC3C3C3C3, so the 17-byte image is accepted
        // on its size and not for its contents.
        Bytes image(c.size, 0xC3);
        EXPECT_EQ(decodeSlotImage(image.data(), c.size).verdict, c.verdict) << c.size;
    }
    // Past the longest save, the size alone refuses it, before any byte is touched.
    uint8_t none[1] = {0};
    // The array holds a single byte while the size claims more than the maximum, so the size has
    // to be checked before anything is read or unscrambled.
    EXPECT_EQ(decodeSlotImage(none, kSlotFileMaximum + 1).verdict, ImageVerdict::tooLong);
    Bytes oneByte = slotImageOf({0x7E}, drawSeed(1));
    const SlotImage decoded = decodeSlotImage(oneByte.data(), oneByte.size());
    EXPECT_EQ(decoded.blockSize, 1u);
    EXPECT_EQ(oneByte[16], 0x7E);
}

TEST(SlotFile, NamesCarryTheSlotNumber) {
    struct Case {
        int32_t slot;
        const char *name;
    };
    const Case cases[] = {{0, "VESK0000.SAV"}, {3, "VESK0003.SAV"}, {1004, "VESK1004.SAV"}, {1009, "VESK1009.SAV"}};
    for (const Case &c : cases) {
        char name[16];
        // Four digits, padded with zeros, make names of twelve characters; with the closing zero
        // they need 13 of the 16 bytes.
        slotFileName(c.slot, name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
    // Both ranges include their two ends, 0 to 9 and 1000 to 1009, and the numbers just outside
    // belong to neither.
    EXPECT_TRUE(isManualSlot(0) && isManualSlot(9) && !isManualSlot(10) && !isManualSlot(-1));
    EXPECT_TRUE(isAutoSlot(1000) && isAutoSlot(1009) && !isAutoSlot(999) && !isAutoSlot(1010));
}

} // namespace

namespace {

// Which saves go ahead, which ask first, and which never happen.
TEST(SaveDecision, AutomaticAlwaysManualInUseAsksOthersNever) {
    // Stopping outranks the rest: slot 3 in use would ask, but is skipped once the run is
    // stopping. Being in use matters for manual slots alone, so 1009 is saved over without a
    // question.
    const struct {
        int32_t slot;
        bool inUse, stopping;
        SaveStep step;
    } cases[] = {
        {0, false, false, SaveStep::Save},    {9, false, false, SaveStep::Save},    {3, true, false, SaveStep::Ask},
        {9, true, false, SaveStep::Ask},      {1000, false, false, SaveStep::Save}, {1009, true, false, SaveStep::Save},
        {-1, false, false, SaveStep::Skip},   {10, false, false, SaveStep::Skip},   {999, false, false, SaveStep::Skip},
        {1010, false, false, SaveStep::Skip}, {3, true, true, SaveStep::Skip},      {3, false, true, SaveStep::Skip},
        {1000, false, true, SaveStep::Skip},
    };
    for (const auto &c : cases)
        EXPECT_EQ(saveDecision(c.slot, c.inUse, c.stopping), c.step)
            << "slot " << c.slot << " in use " << c.inUse << " stopping " << c.stopping;
}

} // namespace
