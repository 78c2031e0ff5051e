#include "plugin/pcm.h"

#include <cstring>

#if defined(OXVORBIS_SSE2_CONVERSION)
#include <emmintrin.h>
#endif

namespace {

// Little-endian whatever the alignment; the compiler makes one 16-bit store of it.
inline void storeSample(uint8_t *out, size_t index, int16_t value) {
    out[2 * index] = uint8_t(uint16_t(value));
    out[2 * index + 1] = uint8_t(uint16_t(value) >> 8);
}

// The reference conversion on a float's bits. Read as an integer, a float never passes
// through the x87 unit, which would quieten a signalling NaN and take its precision and
// rounding modes from the host.
inline int16_t referenceOfBits(uint32_t bits) {
    const uint32_t sign = bits >> 31;
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t fraction = bits & 0x7FFFFF;
    // |sample| x 32767 is mantissa x 32767 x 2^(exponent - 150), truncated by a right shift
    // of 150 - exponent, for 2^-15 <= |sample| < 2 (exponents 112 to 127). The first 8 bits
    // of the shift are taken before the product leaves 32 bits: mantissa x 32767 / 2^8 is
    // (mantissa >> 8) x 32767 + (mantissa & 0xFF) x 32767 / 2^8, and truncating the second
    // term first changes nothing, the first being whole. Smaller exponents, denormals
    // included, shift everything out.
    const uint32_t mantissa = fraction | 0x800000;
    const uint32_t scaled = (mantissa >> 8) * 32767u + (((mantissa & 0xFF) * 32767u) >> 8);
    uint32_t magnitude = scaled >> std::min(142u - std::min(exponent, 127u), 31u);
    // From 2 up, infinity included, everything clips alike; NaN is 0.
    magnitude = exponent >= 128 ? 0x10000 : magnitude;
    magnitude = exponent == 0xFF && fraction != 0 ? 0 : magnitude;
    // Clipped to 32767 above zero and to 32768 below, then negated without a branch: sample
    // signs come in no predictable order.
    magnitude = std::min(magnitude, 32767u + sign);
    return int16_t(uint16_t((magnitude ^ (0u - sign)) + sign));
}

inline int16_t referenceAt(const float *in, int32_t i) {
    uint32_t bits;
    memcpy(&bits, in + i, sizeof bits);
    return referenceOfBits(bits);
}

} // namespace

int16_t convertSampleBits(float sample) {
    uint32_t bits;
    memcpy(&bits, &sample, sizeof bits);
    return referenceOfBits(bits);
}

void convertBlockScalar(const float *const *pcm, int32_t channels, int32_t first, int32_t samples, uint8_t *out) {
    if (channels == 1) {
        const float *left = pcm[0] + first;
        for (int32_t i = 0; i < samples; ++i) storeSample(out, size_t(i), referenceAt(left, i));
        return;
    }
    if (channels == 2) {
        const float *left = pcm[0] + first;
        const float *right = pcm[1] + first;
        for (int32_t i = 0; i < samples; ++i) {
            storeSample(out, 2 * size_t(i), referenceAt(left, i));
            storeSample(out, 2 * size_t(i) + 1, referenceAt(right, i));
        }
        return;
    }
    for (int32_t c = 0; c < channels; ++c) {
        const float *in = pcm[c] + first;
        for (int32_t i = 0; i < samples; ++i)
            storeSample(out, size_t(i) * size_t(channels) + size_t(c), referenceAt(in, i));
    }
}

#if defined(OXVORBIS_SSE2_CONVERSION)

// Compiled for SSE2 one function at a time, so that the rest of an i686 build runs on a
// processor without it. The stack is realigned on entry: the engine's code may call with only
// 4-byte alignment, and spilled vectors need 16.
#define SSE2_INLINE __attribute__((target("sse2"), always_inline)) inline

namespace {

// The clamp done on the floats, where it is exact as well: a product exceeds 32767 exactly
// when the sample exceeds 1, and lies below -32768 exactly when the sample is at most the
// float just below -32768 / 32767, whose product still truncates to -32768.
constexpr float lowestKept = -0x1.000202p+0f;
static_assert(double(lowestKept) * 32767.0 < -32768.0 && double(lowestKept) * 32767.0 > -32769.0);
static_assert(double(-0x1.0002p+0f) * 32767.0 >= -32768.0); // the next float up keeps its product

// Four samples to four int32: NaN to 0 first, so that the clamp sees no NaN and its operand
// order cannot matter (infinities clamp like any large value); then the product in double,
// exact, truncated by cvttpd2dq.
SSE2_INLINE __m128i convertFour(__m128 samples) {
    __m128 clamped = _mm_and_ps(samples, _mm_cmpord_ps(samples, samples));
    clamped = _mm_min_ps(_mm_max_ps(clamped, _mm_set1_ps(lowestKept)), _mm_set1_ps(1.0f));
    const __m128d scale = _mm_set1_pd(32767.0);
    const __m128i low = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(clamped), scale));
    const __m128i high = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(clamped, clamped)), scale));
    return _mm_unpacklo_epi64(low, high);
}

// Eight samples to eight int16; the values are in range already, so the saturating pack
// changes none.
SSE2_INLINE __m128i convertEight(const float *in) {
    return _mm_packs_epi32(convertFour(_mm_loadu_ps(in)), convertFour(_mm_loadu_ps(in + 4)));
}

SSE2_INLINE int16_t convertOne(const float *in) {
    const __m128 sample = _mm_load_ss(in);
    __m128 clamped = _mm_and_ps(sample, _mm_cmpord_ss(sample, sample));
    clamped = _mm_min_ss(_mm_max_ss(clamped, _mm_set_ss(lowestKept)), _mm_set_ss(1.0f));
    return int16_t(_mm_cvttsd_si32(_mm_mul_sd(_mm_cvtss_sd(_mm_setzero_pd(), clamped), _mm_set_sd(32767.0))));
}

SSE2_INLINE void storeEight(uint8_t *out, __m128i values) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), values);
}

} // namespace

__attribute__((target("sse2"), force_align_arg_pointer)) void
convertBlockSse2(const float *const *pcm, int32_t channels, int32_t first, int32_t samples, uint8_t *out) {
    int32_t i = 0;
    if (channels == 1) {
        const float *left = pcm[0] + first;
        for (; i + 8 <= samples; i += 8) storeEight(out + 2 * size_t(i), convertEight(left + i));
        for (; i < samples; ++i) storeSample(out, size_t(i), convertOne(left + i));
        return;
    }
    if (channels == 2) {
        const float *left = pcm[0] + first;
        const float *right = pcm[1] + first;
        for (; i + 8 <= samples; i += 8) {
            const __m128i l = convertEight(left + i);
            const __m128i r = convertEight(right + i);
            storeEight(out + 4 * size_t(i), _mm_unpacklo_epi16(l, r));
            storeEight(out + 4 * size_t(i) + 16, _mm_unpackhi_epi16(l, r));
        }
        for (; i < samples; ++i) {
            storeSample(out, 2 * size_t(i), convertOne(left + i));
            storeSample(out, 2 * size_t(i) + 1, convertOne(right + i));
        }
        return;
    }
    // More channels: converted eight at a time, placed one by one.
    for (int32_t c = 0; c < channels; ++c) {
        const float *in = pcm[c] + first;
        int32_t k = 0;
        for (; k + 8 <= samples; k += 8) {
            int16_t eight[8];
            _mm_storeu_si128(reinterpret_cast<__m128i *>(eight), convertEight(in + k));
            for (int32_t j = 0; j < 8; ++j) storeSample(out, size_t(k + j) * size_t(channels) + size_t(c), eight[j]);
        }
        for (; k < samples; ++k) storeSample(out, size_t(k) * size_t(channels) + size_t(c), convertOne(in + k));
    }
}

#endif

BlockConversion chooseBlockConversion(bool processorHasSse2, bool scalarForced) {
#if defined(OXVORBIS_SSE2_CONVERSION)
    if (processorHasSse2 && !scalarForced) return convertBlockSse2;
#else
    (void)processorHasSse2;
    (void)scalarForced;
#endif
    return convertBlockScalar;
}

int32_t takeCarry(ReadTarget &target, const int16_t *carryBuffer, int32_t &carryOffset, int32_t &carryCount) {
    const int32_t taken = std::min(carryCount, target.count);
    if (taken > 0) {
        memcpy(target.destination, reinterpret_cast<const uint8_t *>(carryBuffer) + carryOffset, size_t(taken));
        target.destination += taken;
        target.count -= taken;
        target.delivered += taken;
    }
    carryCount -= taken;
    carryOffset = carryCount > 0 ? carryOffset + taken : 0;
    return taken;
}

Placed convertIntoRead(ReadTarget &target, BlockConversion convert, const float *const *pcm, int32_t channels,
                       int32_t samples, int16_t *carryBuffer, int32_t &carryOffset, int32_t &carryCount) {
    const int32_t frameBytes = channels * int32_t(sizeof(int16_t));
    const int32_t fitting = std::min(samples, target.count / frameBytes);
    if (fitting > 0) {
        convert(pcm, channels, 0, fitting, target.destination);
        target.destination += fitting * frameBytes;
        target.count -= fitting * frameBytes;
        target.delivered += fitting * frameBytes;
    }
    if (fitting == samples || target.count == 0) return {fitting, target.count == 0};
    convert(pcm, channels, fitting, samples - fitting, reinterpret_cast<uint8_t *>(carryBuffer));
    carryOffset = 0;
    carryCount = (samples - fitting) * frameBytes;
    takeCarry(target, carryBuffer, carryOffset, carryCount);
    return {samples, true};
}
