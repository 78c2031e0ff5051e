// The decoder's pure arithmetic: float samples to 16-bit PCM, and the handing of converted
// bytes to a read with the undelivered tail carried over to the next one.
#pragma once
#include <algorithm>
#include <cstdint>

// x 32767 (not 32768), truncated toward zero (not rounded), clipped to the 16-bit range.
// Clipping comes before truncation so that no float-to-integer conversion is out of range;
// damaged streams can yield NaN, which becomes 0.
inline int16_t convertSample(float sample) {
    double value = double(sample) * 32767.0;
    value = value == value ? value : 0.0;
    value = std::min(std::max(value, -32768.0), 32767.0);
    return int16_t(int32_t(value));
}

// samples per channel from pcm[channel][i] into out[i * channels + channel].
void convertBlock(const float *const *pcm, int32_t channels, int32_t samples, int16_t *out);

// The read being served: where its next byte goes, how many it still wants, how many it got.
struct ReadTarget {
    uint8_t *destination;
    int32_t count;
    int32_t delivered;
};

// Hands the read what the carry holds, up to what it wants. When the carry is emptied its
// offset goes back to 0. Returns the bytes handed over.
int32_t takeCarry(ReadTarget &target, const int16_t *carryBuffer, int32_t &carryOffset,
                  int32_t &carryCount);

// Hands the read a converted block of `bytes` bytes. When the read is full, the rest of the
// block goes to the start of the carry and the result is true.
bool placeBlock(ReadTarget &target, const int16_t *block, int32_t bytes, int16_t *carryBuffer,
                int32_t &carryOffset, int32_t &carryCount);
