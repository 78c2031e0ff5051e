// The decoder's pure arithmetic: float samples to 16-bit PCM, and the handing of converted
// bytes to a read with the undelivered tail carried over to the next one.
#pragma once
#include <algorithm>
#include <cstdint>

// The reference conversion: x 32767 (not 32768), truncated toward zero (not rounded),
// clipped to the 16-bit range. Clipping comes before truncation so that no float-to-integer
// conversion is out of range; damaged streams can yield NaN, which becomes 0. The product is
// exact in double. The block conversions below must match it bit for bit; on i686
// without SSE the compiler changes the x87 control word around its conversion, so it is not
// used for blocks.
inline int16_t convertSample(float sample) {
    double value = double(sample) * 32767.0;
    value = value == value ? value : 0.0;
    value = std::min(std::max(value, -32768.0), 32767.0);
    return int16_t(int32_t(value));
}

// samples per channel from pcm[channel][first + i] into the 16-bit little-endian sample
// i * channels + channel at out, which needs no alignment (after a carry a read's buffer can
// sit at an odd byte).
using BlockConversion = void (*)(const float *const *pcm, int32_t channels, int32_t first, int32_t samples,
                                 uint8_t *out);

// The reference conversion in integer arithmetic on the float's bits: the same result, on any
// processor and whatever the floating-point unit's modes.
int16_t convertSampleBits(float sample);
void convertBlockScalar(const float *const *pcm, int32_t channels, int32_t first, int32_t samples, uint8_t *out);

#if defined(__i386__) || defined(__x86_64__)
#define OXVORBIS_SSE2_CONVERSION 1
// The same in SSE2: the double product, clamp and truncating conversion of convertSample, eight
// samples at a time. Only for a processor with SSE2; the rest of the plug-in needs none.
void convertBlockSse2(const float *const *pcm, int32_t channels, int32_t first, int32_t samples, uint8_t *out);
#endif

// The conversion a plug-in uses: SSE2 where the processor has it, unless the scalar one is
// forced.
BlockConversion chooseBlockConversion(bool processorHasSse2, bool scalarForced);

// The read being served: where its next byte goes, how many it still wants, how many it got.
struct ReadTarget {
    uint8_t *destination;
    int32_t count;
    int32_t delivered;
};

// Hands the read what the carry holds, up to what it wants. When the carry is emptied its
// offset goes back to 0. Returns the bytes handed over.
int32_t takeCarry(ReadTarget &target, const int16_t *carryBuffer, int32_t &carryOffset, int32_t &carryCount);

// What convertIntoRead did: the samples per channel it consumed, and whether the read is full.
struct Placed {
    int32_t samples;
    bool full;
};

// Converts up to `samples` samples per channel for the read. The whole frames that fit go
// straight into the read's buffer. When the read then wants part of a frame, the rest of the
// block is converted into the carry (empty whenever samples are converted; it holds a whole
// block), from which the read takes what it still wants, and the whole block is consumed.
// When the read ends on a frame's end, the frames beyond it are left where they are, for the
// next read to convert straight into its own buffer.
Placed convertIntoRead(ReadTarget &target, BlockConversion convert, const float *const *pcm, int32_t channels,
                       int32_t samples, int16_t *carryBuffer, int32_t &carryOffset, int32_t &carryCount);
