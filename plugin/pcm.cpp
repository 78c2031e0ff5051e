#include "plugin/pcm.h"

#include <cstring>

void convertBlock(const float *const *pcm, int32_t channels, int32_t samples, int16_t *out) {
    // Mono and stereo get loops of their own so that the compiler can vectorise them.
    if (channels == 1) {
        const float *left = pcm[0];
        for (int32_t i = 0; i < samples; ++i) out[i] = convertSample(left[i]);
        return;
    }
    if (channels == 2) {
        const float *left = pcm[0];
        const float *right = pcm[1];
        for (int32_t i = 0; i < samples; ++i) {
            out[2 * i] = convertSample(left[i]);
            out[2 * i + 1] = convertSample(right[i]);
        }
        return;
    }
    for (int32_t c = 0; c < channels; ++c) {
        const float *in = pcm[c];
        int16_t *to = out + c;
        for (int32_t i = 0; i < samples; ++i) to[size_t(i) * channels] = convertSample(in[i]);
    }
}

int32_t takeCarry(ReadTarget &target, const int16_t *carryBuffer, int32_t &carryOffset,
                  int32_t &carryCount) {
    const int32_t taken = std::min(carryCount, target.count);
    if (taken > 0) {
        memcpy(target.destination, reinterpret_cast<const uint8_t *>(carryBuffer) + carryOffset,
               size_t(taken));
        target.destination += taken;
        target.count -= taken;
        target.delivered += taken;
    }
    carryCount -= taken;
    carryOffset = carryCount > 0 ? carryOffset + taken : 0;
    return taken;
}

bool placeBlock(ReadTarget &target, const int16_t *block, int32_t bytes, int16_t *carryBuffer,
                int32_t &carryOffset, int32_t &carryCount) {
    const int32_t placed = std::min(bytes, target.count);
    memcpy(target.destination, block, size_t(placed));
    target.destination += placed;
    target.count -= placed;
    target.delivered += placed;
    if (target.count > 0) return false;
    memcpy(carryBuffer, reinterpret_cast<const uint8_t *>(block) + placed, size_t(bytes - placed));
    carryCount = bytes - placed;
    carryOffset = 0;
    return true;
}
