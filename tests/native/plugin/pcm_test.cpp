// The pure arithmetic of the decoder: sample conversion and the carry between reads.
#include "plugin/pcm.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <float.h>
#endif
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "plugin/processor.h"
#include "support.h"

namespace {

TEST(ConvertSample, ScalesBy32767TruncatesTowardZeroAndClips) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float sample;
        int expected;
    } cases[] = {
        {1.0f, 32767},      {-1.0f, -32767},  {0.99999f, 32766},  {1.5f, 32767},     {-1.5f, -32768},
        {0.0f, 0},          {-0.0f, 0},       {0.5f, 16383},      {-0.5f, -16383},   {3.1e-5f, 1},
        {-3.1e-5f, -1},     {1.0e-9f, 0},     {-1.0e-9f, 0},      {1.00001f, 32767}, {-1.00003f, -32767},
        {-1.0001f, -32768}, {1.0e30f, 32767}, {-1.0e30f, -32768}, {inf, 32767},      {-inf, -32768},
        {nan, 0},           {-nan, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(convertSample(c.sample), c.expected) << c.sample;
        EXPECT_EQ(convertSampleBits(c.sample), c.expected) << c.sample;
    }
}

// Stored bit for bit: a float returned by value on i686 passes through the x87 unit, which
// would quieten a signalling NaN.
void addBits(std::vector<float> &values, uint32_t bits) {
    values.emplace_back();
    memcpy(&values.back(), &bits, sizeof bits);
}

// The inputs where a conversion can go wrong: NaNs of every kind, infinities, zeros,
// denormals, every exponent with edge and random fractions, the floats on either side of the
// clamp edges and of the truncation edges k / 32767, and random floats and bit patterns.
std::vector<float> interestingFloats() {
    std::vector<float> values;
    // The NaNs whose top fraction bit is clear, such as 0x7F800001, are the signalling ones.
    // 0x007FFFFF is the largest denormal and 0x00000001 the smallest.
    for (uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFF800001u, 0x7FBFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu,
                          0x7F800000u, 0xFF800000u, 0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x007FFFFFu,
                          0x807FFFFFu, 0x00400000u, 0x80400000u})
        addBits(values, bits);
    // The fixed seed gives the same list on every call, so tests that call this separately work on
    // the same values and a failure can be repeated.
    std::mt19937 random(7);
    // Exponent 0 gives zeros and denormals, exponent 255 infinities and NaNs. Two signs, 256
    // exponents and 9 fractions make 4608 values.
    for (uint32_t sign : {0u, 0x80000000u})
        for (uint32_t exponent = 0; exponent < 256; ++exponent)
            for (uint32_t fraction : {0u, 1u, 2u, 0x7FFFFFu, 0x7FFFFEu, 0x400000u, 0x2AAAAAu,
                                      uint32_t(random()) & 0x7FFFFFu, uint32_t(random()) & 0x7FFFFFu})
                addBits(values, sign | exponent << 23 | fraction);
    // Adds the float nearest to the edge and the four floats on either side of it, for both signs:
    // 18 values for each edge. From the largest finite float the first step up gives infinity, and
    // further steps stay there.
    auto addNeighbours = [&](double edge) {
        for (double signedEdge : {edge, -edge}) {
            float f = float(signedEdge), up = f, down = f;
            values.push_back(f);
            for (int step = 0; step < 4; ++step) {
                up = std::nextafter(up, std::numeric_limits<float>::infinity());
                down = std::nextafter(down, -std::numeric_limits<float>::infinity());
                values.push_back(up);
                values.push_back(down);
            }
        }
    };
    for (double edge : {1.0, 32768.0 / 32767.0, 2.0, 0.5, 1.0 / 32768.0, double(std::numeric_limits<float>::min()),
                        double(std::numeric_limits<float>::max())})
        addNeighbours(edge);
    // The condition picks the step, 1 or 97: k runs 0 to 64 one by one, then 161, 258 and so on to
    // 32656 and 32753, and from there one by one to 32768. Small and nearly full-scale edges are
    // thus covered densely, the middle by samples.
    for (int k = 0; k <= 32768; k += k < 64 || k > 32700 ? 1 : 97) addNeighbours(k / 32767.0);
    for (int i = 0; i < 20000; ++i) addBits(values, uint32_t(random()));
    // The range reaches a little past full scale, so some of these values clip.
    std::uniform_real_distribution<float> near(-1.1f, 1.1f);
    for (int i = 0; i < 20000; ++i) values.push_back(near(random));
    return values;
}

struct NamedConversion {
    const char *name;
    BlockConversion convert;
};

// The block conversions this processor can run.
std::vector<NamedConversion> runnableConversions() {
    // The scalar conversion runs anywhere and comes first; the alignment test below relies on this
    // when it compares all outputs with the first one.
    std::vector<NamedConversion> conversions{{"scalar", convertBlockScalar}};
#if defined(OXVORBIS_SSE2_CONVERSION)
    // Listed only if the processor can run it, as its instructions would otherwise stop the whole
    // test program.
    if (processorHasSse2()) conversions.push_back({"SSE2", convertBlockSse2});
#endif
    return conversions;
}

int16_t sampleAt(const std::vector<uint8_t> &bytes, size_t at) {
    // Put together from two bytes, low byte first, so that a sample may start at an odd address.
    // The bytes FF 7F give 32767.
    return int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8));
}

TEST(ConvertSampleBits, MatchesTheReferenceOnEveryInterestingFloat) {
    for (float f : interestingFloats()) {
        // The bits go into the failure message because a printed NaN would not show which NaN it
        // was.
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        ASSERT_EQ(convertSampleBits(f), convertSample(f)) << std::hex << bits;
    }
}

#if defined(OXVORBIS_SSE2_CONVERSION)
TEST(Processor, ReportsWhatTheProcessorItselfSays) {
    // The builtin returns some nonzero number for yes, not necessarily 1, so it is turned into a
    // bool before the comparison.
    EXPECT_EQ(processorHasSse2(), bool(__builtin_cpu_supports("sse2")));
#if defined(__x86_64__)
    // SSE2 belongs to the base instruction set of x86-64, so the answer there cannot be no.
    EXPECT_TRUE(processorHasSse2());
#endif
}
#endif

TEST(Processor, TheScalarConversionIsForcedOnlyByTheValue1) {
    const struct {
        const char *value;
        // "11" shows that the whole value is compared and not just its first character; a null
        // pointer stands for the variable being unset.
        bool forced;
    } cases[] = {{"1", true}, {"0", false}, {"", false}, {"11", false}, {"yes", false}, {nullptr, false}};
    for (const auto &c : cases) {
        setScalarConversionVariable(c.value);
        EXPECT_EQ(scalarConversionForced(), c.forced) << (c.value ? c.value : "(unset)");
    }
    // Ends the test with nothing forced, so that the setting does not reach tests that run later
    // in the same process.
    forceScalarConversion(false);
    EXPECT_FALSE(scalarConversionForced());
}

// Only function pointers are compared and no conversion is run, so the SSE2 choice can be checked
// on any processor. In a build without the SSE2 conversion, all four combinations have to give the
// scalar one.
TEST(ChooseBlockConversion, SSE2WhereThereIsSomeUnlessTheScalarOneIsForced) {
#if defined(OXVORBIS_SSE2_CONVERSION)
    const BlockConversion withSse2 = convertBlockSse2;
#else
    const BlockConversion withSse2 = convertBlockScalar;
#endif
    EXPECT_EQ(chooseBlockConversion(true, false), withSse2);
    EXPECT_EQ(chooseBlockConversion(true, true), convertBlockScalar);
    EXPECT_EQ(chooseBlockConversion(false, false), convertBlockScalar);
    EXPECT_EQ(chooseBlockConversion(false, true), convertBlockScalar);
}

// Every conversion, every channel layout, at an even and an odd byte of the destination, gives
// convertSample's samples bit for bit and writes nothing outside the block. Converted whole, most
// samples go through the vector steps; in blocks of 7, all go through the steps that finish a
// block.
TEST(BlockConversions, MatchTheReferenceBitForBitAtAnyAlignment) {
    const std::vector<float> values = interestingFloats();
    const auto conversions = runnableConversions();
#if defined(OXVORBIS_SSE2_CONVERSION)
    if (conversions.size() < 2) ADD_FAILURE() << "no SSE2 on this processor: only the scalar conversion is tested";
#endif
    // The values are dealt out to the channels in turn. Those left over when their number is no
    // multiple of the channel count are not used: 10 values on 3 channels would give 3 samples
    // each and leave out the last.
    for (int channels : {1, 2, 3, 6}) {
        // Sample i of channel c is value i * channels + c.
        const size_t samples = values.size() / size_t(channels);
        std::vector<std::vector<float>> planes(static_cast<size_t>(channels));
        for (size_t c = 0; c < size_t(channels); ++c)
            for (size_t i = 0; i < samples; ++i) planes[c].push_back(values[i * size_t(channels) + c]);
        std::vector<const float *> pcm;
        for (const auto &plane : planes) pcm.push_back(plane.data());
        const size_t bytes = samples * size_t(channels) * 2;
        std::vector<std::vector<uint8_t>> outputs;
        for (const NamedConversion &conversion : conversions)
            for (size_t block : {samples, size_t(7)})
                for (size_t offset : {0, 1}) {
                    // The block starts at byte 1 + offset, which leaves a sentinel directly before
                    // it and one directly after it. For offset 0 these are bytes 0 and bytes + 1,
                    // for offset 1 bytes 1 and bytes + 2.
                    std::vector<uint8_t> out(bytes + 4, 0xA5);
                    // The plane pointers stay the same and only `first` moves, so a conversion
                    // that ignored it would repeat the first block. With 3 channels and blocks of
                    // 7, the second block is written 42 bytes further on. The last block may be
                    // shorter.
                    for (size_t first = 0; first < samples; first += block) {
                        const size_t length = std::min(block, samples - first);
                        conversion.convert(pcm.data(), channels, int32_t(first), int32_t(length),
                                           out.data() + 1 + offset + first * size_t(channels) * 2);
                    }
                    const std::string how = std::string(conversion.name) + ", " + std::to_string(channels) +
                                            " channels, blocks of " + std::to_string(block) + ", offset " +
                                            std::to_string(offset);
                    EXPECT_EQ(out[offset], 0xA5) << how;
                    EXPECT_EQ(out[1 + offset + bytes], 0xA5) << how;
                    if (offset == 0) {
                        EXPECT_EQ(out[bytes + 3], 0xA5) << how;
                    }
                    // The planes were dealt out in interleaved order, so output sample i has to be
                    // the conversion of value i whatever the channel count.
                    for (size_t i = 0; i < samples * size_t(channels); ++i) {
                        const float f = values[i];
                        uint32_t bits;
                        memcpy(&bits, &f, sizeof bits);
                        ASSERT_EQ(sampleAt(out, 1 + offset + 2 * i), convertSample(f))
                            << how << ", bits " << std::hex << bits;
                    }
                    // Copied without the offset, so that outputs written at different alignments
                    // can be compared directly.
                    outputs.emplace_back(out.begin() + 1 + offset, out.begin() + 1 + offset + bytes);
                }
        for (const auto &output : outputs) EXPECT_TRUE(output == outputs.front()) << channels << " channels";
    }
}

// The host may leave the floating-point unit in any mode: a rounding mode of its choice,
// denormals read and written as zero, or (on i686, as Direct3D does by default) x87 precision
// cut to 24 bits, under which a product computed on the x87 unit would no longer be exact.
// The conversions depend on none of them; convertSample as written, compiled here, shows that
// single precision does bite.
void referenceAsWritten(const float *const *pcm, int32_t, int32_t first, int32_t samples, uint8_t *out) {
    // Reads the first plane only and ignores the channel count, so it fits only calls with one
    // channel. The cast to uint16_t keeps the shift free of sign bits: -2 is stored as FE FF.
    for (int32_t i = 0; i < samples; ++i) {
        const uint16_t s = uint16_t(convertSample(pcm[0][first + i]));
        out[2 * i] = uint8_t(s);
        out[2 * i + 1] = uint8_t(s >> 8);
    }
}

TEST(BlockConversions, IgnoreTheHostsFloatingPointModes) {
    const std::vector<float> values = interestingFloats();
    const float *pcm[1] = {values.data()};
    // Worked out before any mode is changed, so these samples come from the mode the test was
    // started in.
    std::vector<int16_t> expected;
    for (float f : values) expected.push_back(convertSample(f));
    struct Mode {
        const char *name;
        int rounding;
        bool singlePrecision;
        bool denormalsAsZero;
    };
    std::vector<Mode> modes = {{"upward", FE_UPWARD, false, false},
                               {"downward", FE_DOWNWARD, false, false},
                               {"toward zero", FE_TOWARDZERO, false, false}};
#if defined(_WIN32) && defined(__i386__)
    modes.push_back({"x87 single precision", FE_TONEAREST, true, false});
    modes.push_back({"x87 single precision, upward", FE_UPWARD, true, false});
#endif
#if defined(__x86_64__)
    modes.push_back({"SSE denormals as zero", FE_TONEAREST, false, true});
#endif
    // The reference joins the list as a control: under the modes that do not cut the precision it
    // has to agree as well.
    std::vector<NamedConversion> conversions = runnableConversions();
    conversions.push_back({"convertSample as written", referenceAsWritten});
    const int savedRounding = fegetround();
    for (const NamedConversion &conversion : conversions)
        for (const Mode &mode : modes) {
            std::vector<uint8_t> out(values.size() * 2);
            // Set just before the conversion and undone right after it, so that the test's own
            // comparisons and messages do not run in a changed mode.
            ASSERT_EQ(fesetround(mode.rounding), 0);
#if defined(_WIN32) && defined(__i386__)
            // A mask of 0 changes nothing and only reads the control word, of which the precision
            // field alone is kept.
            const unsigned savedPrecision = _controlfp(0, 0) & _MCW_PC;
            if (mode.singlePrecision) _controlfp(_PC_24, _MCW_PC);
#endif
#if defined(__x86_64__)
            const unsigned savedCsr = _mm_getcsr();
            if (mode.denormalsAsZero) _mm_setcsr(savedCsr | 0x8040); // flush to zero, denormals are zero
#endif
            conversion.convert(pcm, 1, 0, int32_t(values.size()), out.data());
#if defined(__x86_64__)
            _mm_setcsr(savedCsr);
#endif
#if defined(_WIN32) && defined(__i386__)
            _controlfp(savedPrecision, _MCW_PC);
#endif
            // Has to come after the control register is put back: that register was saved with the
            // mode's rounding already in force, so restoring it last would bring that rounding
            // back.
            fesetround(savedRounding);
            size_t differing = 0;
            // Counted instead of asserted one by one, as the control case below needs to know that
            // some samples differ.
            for (size_t i = 0; i < values.size(); ++i) differing += sampleAt(out, 2 * i) != expected[i];
            // If even the reference gave the expected samples here, the precision would not really
            // have been cut, and the other conversions passing would prove nothing.
            if (conversion.convert == referenceAsWritten && mode.singlePrecision) {
                EXPECT_GT(differing, 0u) << "single precision changed nothing: the mode was not in force";
            } else {
                EXPECT_EQ(differing, 0u) << conversion.name << ", " << mode.name;
            }
        }
}

// Blocks of every length around the eight samples that the vector conversion takes at once.
TEST(BlockConversions, InterleaveEveryChannelCountAndLength) {
    std::mt19937 random(3);
    // About three samples in eight lie beyond full scale, so clipping happens within the vector
    // steps as well as in the remainder.
    std::uniform_real_distribution<float> value(-1.6f, 1.6f);
    for (const NamedConversion &conversion : runnableConversions())
        for (int channels : {1, 2, 3, 6, 8}) {
            // 7 stays below one vector step, 8 is exactly one, 9 leaves one sample over, and 682
            // is 85 steps and 2 samples. With 0 the planes are empty, so neither they nor the
            // output may be touched.
            for (int samples : {0, 1, 7, 8, 9, 15, 16, 17, 23, 682}) {
                std::vector<std::vector<float>> planes(static_cast<size_t>(channels),
                                                       std::vector<float>(static_cast<size_t>(samples)));
                std::vector<const float *> pcm;
                for (auto &plane : planes) {
                    for (float &v : plane) v = value(random);
                    pcm.push_back(plane.data());
                }
                // One sentinel past the block shows that nothing beyond it is written.
                std::vector<uint8_t> out(size_t(channels * samples) * 2 + 2, 0x5A);
                conversion.convert(pcm.data(), channels, 0, samples, out.data());
                for (int i = 0; i < samples; ++i)
                    for (int c = 0; c < channels; ++c) {
                        // A float's 24 significant bits times the 15 of 32767 fit into a double,
                        // so the product is exact. The expected value is worked out here without
                        // convertSample, as a second opinion on it.
                        const double product = double(planes[size_t(c)][size_t(i)]) * 32767.0;
                        const int expected = product > 32767    ? 32767
                                             : product < -32768 ? -32768
                                                                : int(std::trunc(product));
                        ASSERT_EQ(sampleAt(out, size_t(i * channels + c) * 2), expected)
                            << conversion.name << " " << channels << " " << i << " " << c;
                    }
                EXPECT_EQ(out[out.size() - 2], 0x5A) << conversion.name << " " << channels << " channels, " << samples;
                EXPECT_EQ(out.back(), 0x5A) << conversion.name << " " << channels << " channels, " << samples;
            }
        }
}

std::vector<int16_t> numberedSamples(int count) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    // The high byte counts modulo 100 and the low byte modulo 251, so neighbouring samples differ
    // in both bytes: sample 5 is 0x0505. The largest possible value, 99 * 256 + 250 = 25594, still
    // fits an int16_t.
    for (int i = 0; i < count; ++i) samples[size_t(i)] = int16_t(0x0100 * (i % 100) + i % 251);
    return samples;
}

TEST(TakeCarry, HandsOverWhatIsAskedForAndResetsTheOffsetWhenEmptied) {
    const struct {
        int32_t carryCount, carryOffset, count;
        // With 10 bytes left at offset 4, a read of 6 moves the offset to 10 and leaves 4, while a
        // read of 100 gets the 10 and resets the offset to 0. A carry that was empty from the
        // start has its old offset of 7 reset too.
        int32_t taken, offsetAfter, countAfter;
    } cases[] = {
        {10, 0, 4, 4, 4, 6}, {10, 4, 6, 6, 10, 4}, {6, 10, 6, 6, 0, 0}, {10, 4, 100, 10, 0, 0}, {0, 0, 5, 0, 0, 0},
        {0, 7, 5, 0, 0, 0},  {5, 3, 5, 5, 0, 0},   {1, 0, 1, 1, 0, 0},  {7, 0, 0, 0, 0, 7},
    };
    const std::vector<int16_t> carry = numberedSamples(64);
    const auto *carryBytes = reinterpret_cast<const uint8_t *>(carry.data());
    for (const auto &c : cases) {
        std::vector<uint8_t> destination(128, 0xEE);
        // The target starts with 3 bytes already delivered, which shows that takeCarry adds to
        // that number and does not set it.
        ReadTarget target{destination.data() + 2, c.count, 3};
        int32_t offset = c.carryOffset, count = c.carryCount;
        EXPECT_EQ(takeCarry(target, carry.data(), offset, count), c.taken);
        EXPECT_EQ(offset, c.offsetAfter);
        EXPECT_EQ(count, c.countAfter);
        EXPECT_EQ(target.count, c.count - c.taken);
        EXPECT_EQ(target.delivered, 3 + c.taken);
        EXPECT_EQ(target.destination, destination.data() + 2 + c.taken);
        EXPECT_EQ(memcmp(destination.data() + 2, carryBytes + c.carryOffset, size_t(c.taken)), 0);
        // The byte after the last one taken still holds its filler, so nothing was copied beyond
        // the count.
        EXPECT_EQ(destination[size_t(2 + c.taken)], 0xEE);
    }
}

// Planes of random samples, as libvorbis hands them out, and their conversion by convertSample, as
// interleaved bytes.
struct Planes {
    int32_t channels;
    std::vector<std::vector<float>> planes;
    // Two bytes a sample, low byte first: sample i of channel c starts at byte (i * channels + c)
    // * 2.
    std::vector<uint8_t> converted;
    // The pointers that pcmout would give with `first` samples per channel already consumed.
    std::vector<const float *> from(int32_t first) const {
        // The pointers lead into the planes themselves, so they hold only while this object lives
        // and its planes do not grow.
        std::vector<const float *> pcm;
        for (const auto &plane : planes) pcm.push_back(plane.data() + first);
        return pcm;
    }
};
Planes randomPlanes(int32_t channels, int32_t samples, std::mt19937 &random) {
    Planes p{channels, std::vector<std::vector<float>>(size_t(channels)), {}};
    std::uniform_real_distribution<float> value(-1.2f, 1.2f);
    // Goes through the samples outside and the channels inside, so that the converted bytes come
    // out interleaved while each plane fills up by itself.
    for (int32_t i = 0; i < samples; ++i)
        for (auto &plane : p.planes) {
            plane.push_back(value(random));
            const uint16_t s = uint16_t(convertSample(plane.back()));
            p.converted.push_back(uint8_t(s));
            p.converted.push_back(uint8_t(s >> 8));
        }
    return p;
}

// Whole frames go straight into the read; a read that wants part of a frame gets it from the
// carry, which holds the rest of the block; frames beyond a read that ends on a frame's end are
// not consumed.
TEST(ConvertIntoRead, FillsTheReadStraightAndCarriesOnlyForAPartFrame) {
    const struct {
        int32_t channels, samples, count;
        // Two channels make frames of 4 bytes. A read of 28 takes 7 whole frames and leaves the
        // other 18 unconsumed; a read of 30 needs half of the eighth, so all 25 samples are
        // consumed, 30 bytes placed and 70 carried.
        int32_t consumed;
        // Says whether the read got all it asked for: a read of 0 bytes is full at once, while one
        // of 5 bytes is not after a single stereo frame of 4.
        bool full;
        int32_t placed, carried;
    } cases[] = {
        {2, 25, 200, 25, false, 100, 0}, {2, 25, 100, 25, true, 100, 0}, {2, 25, 30, 25, true, 30, 70},
        {2, 25, 28, 7, true, 28, 0},     {2, 25, 0, 0, true, 0, 0},      {2, 0, 10, 0, false, 0, 0},
        {2, 25, 99, 25, true, 99, 1},    {2, 25, 1, 25, true, 1, 99},    {2, 1, 3, 1, true, 3, 1},
        {2, 1, 4, 1, true, 4, 0},        {2, 1, 5, 1, false, 4, 0},      {1, 9, 7, 9, true, 7, 11},
        {1, 9, 6, 3, true, 6, 0},        {3, 10, 13, 10, true, 13, 47},  {3, 10, 12, 2, true, 12, 0},
        {6, 4, 100, 4, false, 48, 0},
    };
    std::mt19937 random(5);
    for (const NamedConversion &conversion : runnableConversions())
        for (const auto &c : cases) {
            const Planes block = randomPlanes(c.channels, c.samples, random);
            const auto pcm = block.from(0);
            // An odd start, as after a carry of an odd count.
            std::vector<uint8_t> destination(256, 0xEE);
            std::vector<int16_t> carry(64, 0x7777);
            ReadTarget target{destination.data() + 1, c.count, 5};
            // The carry is empty but its offset is left at 9, so a carried rest is found again
            // only if the offset is set anew.
            int32_t offset = 9, count = 0;
            const Placed placed = convertIntoRead(target, conversion.convert, pcm.data(), c.channels, c.samples,
                                                  carry.data(), offset, count);
            const std::string how = std::string(conversion.name) + ", " + std::to_string(c.channels) + " channels, " +
                                    std::to_string(c.samples) + " samples, count " + std::to_string(c.count);
            EXPECT_EQ(placed.samples, c.consumed) << how;
            EXPECT_EQ(placed.full, c.full) << how;
            EXPECT_EQ(target.delivered, 5 + c.placed) << how;
            EXPECT_EQ(target.count, c.count - c.placed) << how;
            EXPECT_EQ(target.destination, destination.data() + 1 + c.placed) << how;
            EXPECT_EQ(destination[0], 0xEE) << how;
            EXPECT_TRUE(
                std::equal(block.converted.begin(), block.converted.begin() + c.placed, destination.begin() + 1))
                << how;
            EXPECT_EQ(destination[size_t(1 + c.placed)], 0xEE) << how;
            EXPECT_EQ(count, c.carried) << how;
            if (c.carried == 0) {
                EXPECT_EQ(carry[0], 0x7777) << how; // never touched
            } else {
                // The carry holds the rest of the block, what the read took included.
                const auto *carryBytes = reinterpret_cast<const uint8_t *>(carry.data());
                // The carry begins at a frame's start. For the read of 30 it holds the 18 frames
                // after the first 7, which is 72 bytes: the 2 that the read took, then the 70
                // still to come.
                EXPECT_EQ(offset + count, (c.samples - c.placed / (2 * c.channels)) * 2 * c.channels) << how;
                EXPECT_TRUE(std::equal(block.converted.begin() + c.placed, block.converted.end(), carryBytes + offset))
                    << how;
            }
            // Each consumed byte is either in the read or still waiting in the carry, as in 25 * 4
            // = 30 + 70.
            EXPECT_EQ(placed.samples * 2 * c.channels, c.placed + c.carried) << how;
        }
}

// Samples handed out as libvorbis does (packets of any length, offered up to a block at a time,
// each taken up in part or whole) to reads of many sizes, the way a read drives the steps:
// every byte arrives once and in order, convertSample's bytes, by either conversion.
TEST(CarryBetweenReads, LosesAndRepeatsNothingWhateverTheSizes) {
    std::mt19937 random(11);
    for (const int32_t channels : {1, 2, 3})
        for (const NamedConversion &conversion : runnableConversions())
            for (int32_t largest : {1, 3, 64, 1000, 100000}) {
                std::vector<Planes> packets;
                std::vector<uint8_t> stream;
                for (int i = 0; i < 200; ++i) {
                    // A length of 0 is possible, so packets without samples are passed over on the
                    // way as well.
                    packets.push_back(
                        randomPlanes(channels, std::uniform_int_distribution<int32_t>(0, 40)(random), random));
                    stream.insert(stream.end(), packets.back().converted.begin(), packets.back().converted.end());
                }
                constexpr int32_t blockSamples = 16;
                // Room for one whole block, as a read that wants only a part of the first frame
                // puts the entire block into the carry.
                std::vector<int16_t> carry(size_t(blockSamples * channels));
                int32_t carryOffset = 0, carryCount = 0;
                size_t packet = 0;
                int32_t consumed = 0; // of the packet's samples
                std::vector<uint8_t> out;
                for (;;) {
                    const int32_t count = std::uniform_int_distribution<int32_t>(1, largest)(random);
                    std::vector<uint8_t> destination(static_cast<size_t>(count));
                    ReadTarget target{destination.data(), count, 0};
                    takeCarry(target, carry.data(), carryOffset, carryCount);
                    // Bytes left in the carry mean that the read is already filled. Converting
                    // more at this point could overwrite them before they were handed out.
                    bool full = carryCount > 0;
                    // If the carry filled the read exactly and is now empty, the loop is still
                    // entered; convertIntoRead then finds a count of 0, consumes nothing and
                    // reports the read as full.
                    while (!full && packet < packets.size()) {
                        const int32_t available = int32_t(packets[packet].planes[0].size()) - consumed;
                        if (available == 0) {
                            ++packet;
                            consumed = 0;
                            continue;
                        }
                        const auto pcm = packets[packet].from(consumed);
                        const Placed placed =
                            convertIntoRead(target, conversion.convert, pcm.data(), channels,
                                            std::min(available, blockSamples), carry.data(), carryOffset, carryCount);
                        // Counts the samples that went into the carry as well, so they are not
                        // offered a second time.
                        consumed += placed.samples;
                        full = placed.full;
                    }
                    out.insert(out.end(), destination.begin(), destination.begin() + target.delivered);
                    // A read comes up short only when both the packets and the carry are used up.
                    // If the last bytes happen to fill a read exactly, one more read delivers 0
                    // and ends the loop.
                    if (target.delivered < count) break;
                }
                EXPECT_TRUE(out == stream)
                    << conversion.name << ", " << channels << " channels, reads of up to " << largest << " bytes";
            }
}

} // namespace
