// Every float whose conversion is neither 0 nor clipped, 2^-15 <= |x| < 2 (2^28 of them),
// through every block conversion this processor runs, against convertSample. Outside that range
// the result depends on the exponent alone, which pcm_test covers for every exponent. Built
// at -O2 without the sanitizers, in both trees, so that it takes seconds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/pcm.h"
#include "plugin/processor.h"

namespace {

TEST(BlockConversions, MatchTheReferenceOnEveryFloatThatIsNeitherZeroNorClipped) {
    std::vector<BlockConversion> conversions{convertBlockScalar};
#if defined(OXVORBIS_SSE2_CONVERSION)
    if (processorHasSse2()) conversions.push_back(convertBlockSse2);
    EXPECT_EQ(conversions.size(), 2u) << "no SSE2 on this processor: only the scalar conversion is tested";
#endif
    constexpr uint32_t chunk = 1u << 16;
    std::vector<float> in(chunk);
    std::vector<int16_t> expected(chunk);
    // One byte more, so that every other chunk is converted to an odd address.
    std::vector<uint8_t> out(2 * chunk + 1);
    const float *pcm[1] = {in.data()};
    uint64_t checked = 0, differing = 0;
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t exponent = 112; exponent < 128; ++exponent)
            for (uint32_t high = 0; high < (1u << 23) / chunk; ++high) {
                for (uint32_t low = 0; low < chunk; ++low) {
                    const uint32_t bits = sign << 31 | exponent << 23 | high << 16 | low;
                    memcpy(&in[low], &bits, sizeof bits);
                    expected[low] = convertSample(in[low]);
                }
                for (BlockConversion convert : conversions) {
                    uint8_t *at = out.data() + (high & 1);
                    convert(pcm, 1, 0, int32_t(chunk), at);
                    for (uint32_t i = 0; i < chunk; ++i) {
                        const int16_t got = int16_t(uint16_t(at[2 * i] | at[2 * i + 1] << 8));
                        if (got != expected[i] && differing++ < 10)
                            ADD_FAILURE() << "bits " << std::hex << (sign << 31 | exponent << 23 | high << 16 | i)
                                          << std::dec << ": " << got << ", convertSample says " << expected[i];
                    }
                    checked += chunk;
                }
            }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(checked, uint64_t(conversions.size()) << 28);
}

} // namespace
