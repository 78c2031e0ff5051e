// The pure arithmetic of the decoder: sample conversion and the carry between reads.
#include "plugin/pcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(ConvertSample, ScalesBy32767TruncatesTowardZeroAndClips) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float sample;
        int expected;
    } cases[] = {
        {1.0f, 32767},       {-1.0f, -32767},     {0.99999f, 32766},   {1.5f, 32767},
        {-1.5f, -32768},     {0.0f, 0},           {-0.0f, 0},          {0.5f, 16383},
        {-0.5f, -16383},     {3.1e-5f, 1},        {-3.1e-5f, -1},      {1.0e-9f, 0},
        {-1.0e-9f, 0},       {1.00001f, 32767},   {-1.00003f, -32767}, {-1.0001f, -32768},
        {1.0e30f, 32767},    {-1.0e30f, -32768},  {inf, 32767},        {-inf, -32768},
        {nan, 0},            {-nan, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(convertSample(c.sample), c.expected) << c.sample;
}

TEST(ConvertBlock, InterleavesEveryChannelCount) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.6f, 1.6f);
    for (int channels : {1, 2, 3, 6, 8}) {
        for (int samples : {0, 1, 7, 682}) {
            std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(samples)));
            std::vector<const float *> pcm;
            for (auto &plane : planes) {
                for (float &v : plane) v = value(random);
                pcm.push_back(plane.data());
            }
            // One sentinel past the block shows that nothing beyond it is written.
            std::vector<int16_t> out(size_t(channels * samples) + 1, 0x5A5A);
            convertBlock(pcm.data(), channels, samples, out.data());
            for (int i = 0; i < samples; ++i)
                for (int c = 0; c < channels; ++c) {
                    const double product = double(planes[size_t(c)][size_t(i)]) * 32767.0;
                    const int expected = product > 32767 ? 32767 : product < -32768 ? -32768 : int(std::trunc(product));
                    ASSERT_EQ(out[size_t(i * channels + c)], expected) << channels << " " << i << " " << c;
                }
            EXPECT_EQ(out.back(), 0x5A5A) << channels << " channels, " << samples << " samples";
        }
    }
}

std::vector<int16_t> numberedSamples(int count) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) samples[size_t(i)] = int16_t(0x0100 * (i % 100) + i % 251);
    return samples;
}

TEST(TakeCarry, HandsOverWhatIsAskedForAndResetsTheOffsetWhenEmptied) {
    const struct {
        int32_t carryCount, carryOffset, count;
        int32_t taken, offsetAfter, countAfter;
    } cases[] = {
        {10, 0, 4, 4, 4, 6},   {10, 4, 6, 6, 10, 4},  {6, 10, 6, 6, 0, 0},
        {10, 4, 100, 10, 0, 0}, {0, 0, 5, 0, 0, 0},    {0, 7, 5, 0, 0, 0},
        {5, 3, 5, 5, 0, 0},    {1, 0, 1, 1, 0, 0},    {7, 0, 0, 0, 0, 7},
    };
    const std::vector<int16_t> carry = numberedSamples(64);
    const auto *carryBytes = reinterpret_cast<const uint8_t *>(carry.data());
    for (const auto &c : cases) {
        std::vector<uint8_t> destination(128, 0xEE);
        ReadTarget target{destination.data() + 2, c.count, 3};
        int32_t offset = c.carryOffset, count = c.carryCount;
        EXPECT_EQ(takeCarry(target, carry.data(), offset, count), c.taken);
        EXPECT_EQ(offset, c.offsetAfter);
        EXPECT_EQ(count, c.countAfter);
        EXPECT_EQ(target.count, c.count - c.taken);
        EXPECT_EQ(target.delivered, 3 + c.taken);
        EXPECT_EQ(target.destination, destination.data() + 2 + c.taken);
        EXPECT_EQ(memcmp(destination.data() + 2, carryBytes + c.carryOffset, size_t(c.taken)), 0);
        EXPECT_EQ(destination[size_t(2 + c.taken)], 0xEE);
    }
}

TEST(PlaceBlock, FillsTheReadAndCarriesTheRestOfTheBlock) {
    const struct {
        int32_t bytes, count;
        bool full;
        int32_t placed, carried;
    } cases[] = {
        {100, 200, false, 100, 0}, {100, 100, true, 100, 0}, {100, 30, true, 30, 70},
        {100, 0, true, 0, 100},    {0, 10, false, 0, 0},     {101, 1, true, 1, 100},
    };
    const std::vector<int16_t> block = numberedSamples(64);
    const auto *blockBytes = reinterpret_cast<const uint8_t *>(block.data());
    for (const auto &c : cases) {
        std::vector<uint8_t> destination(256, 0xEE);
        std::vector<int16_t> carry(64, 0x7777);
        ReadTarget target{destination.data(), c.count, 0};
        int32_t offset = 9, count = c.full ? -1 : 0;
        EXPECT_EQ(placeBlock(target, block.data(), c.bytes, carry.data(), offset, count), c.full);
        EXPECT_EQ(target.delivered, c.placed);
        EXPECT_EQ(target.count, c.count - c.placed);
        EXPECT_EQ(memcmp(destination.data(), blockBytes, size_t(c.placed)), 0);
        EXPECT_EQ(destination[size_t(c.placed)], 0xEE);
        if (c.full) {
            EXPECT_EQ(count, c.carried);
            EXPECT_EQ(offset, 0);
            EXPECT_EQ(memcmp(carry.data(), blockBytes + c.placed, size_t(c.carried)), 0);
        } else {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(offset, 9);  // a read that is not yet full leaves the carry alone
        }
    }
}

// Blocks of many sizes handed to reads of many sizes, the way a read drives the two steps:
// every byte arrives once and in order.
TEST(CarryBetweenReads, LosesAndRepeatsNothingWhateverTheSizes) {
    std::mt19937 random(11);
    std::vector<uint8_t> stream;
    std::vector<int32_t> blockSizes;
    for (int i = 0; i < 400; ++i) {
        const int32_t bytes = std::uniform_int_distribution<int32_t>(0, 64)(random) * 4;
        blockSizes.push_back(bytes);
        for (int32_t b = 0; b < bytes; ++b) stream.push_back(uint8_t(random()));
    }
    for (int32_t largest : {1, 3, 64, 1000, 100000}) {
        std::vector<int16_t> block(128), carry(128);
        int32_t carryOffset = 0, carryCount = 0;
        size_t nextBlock = 0, streamAt = 0;
        std::vector<uint8_t> out;
        for (;;) {
            const int32_t count = std::uniform_int_distribution<int32_t>(1, largest)(random);
            std::vector<uint8_t> destination(static_cast<size_t>(count));
            ReadTarget target{destination.data(), count, 0};
            takeCarry(target, carry.data(), carryOffset, carryCount);
            bool full = carryCount > 0;
            while (!full && nextBlock < blockSizes.size()) {
                const int32_t bytes = blockSizes[nextBlock++];
                memcpy(block.data(), stream.data() + streamAt, size_t(bytes));
                streamAt += size_t(bytes);
                full = placeBlock(target, block.data(), bytes, carry.data(), carryOffset, carryCount);
            }
            out.insert(out.end(), destination.begin(), destination.begin() + target.delivered);
            if (target.delivered < count) break;
        }
        EXPECT_EQ(out, stream) << "reads of up to " << largest << " bytes";
    }
}

}  // namespace
