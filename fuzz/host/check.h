// What the readers' fuzz targets share: a violated property aborts with a line saying which,
// so that libFuzzer keeps the input and the replay test fails on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define FUZZ_REQUIRE(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);                           \
            abort();                                                                                                   \
        }                                                                                                              \
    } while (0)

// The fuzzer's bytes, taken in turn; past the end every byte reads as 0.
struct Input {
    const uint8_t *data;
    size_t size, at;

    uint8_t byte() { return at < size ? data[at++] : (at++, 0); }
    // bytes bytes, little-endian.
    uint64_t wide(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(byte()) << (8 * i);
        return v;
    }
    // Up to count bytes, fewer at the end.
    std::vector<uint8_t> take(size_t count) {
        const size_t left = at < size ? size - at : 0;
        const size_t got = count < left ? count : left;
        std::vector<uint8_t> bytes(data + (at < size ? at : size), data + (at < size ? at : size) + got);
        at += got;
        return bytes;
    }
};
