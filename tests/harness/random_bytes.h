// Reproducible random bytes for test inputs. Pure: no windows.h, used by both trees.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint8_t> randomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t &b : bytes) b = uint8_t(random());
    return bytes;
}
