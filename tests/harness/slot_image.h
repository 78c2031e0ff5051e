// A slot file laid out as the game's writer lays it: the header for the block, then the block,
// scrambled on the seed's one stream. Pure: no windows.h; for the tests and the fuzz seeds.
#pragma once
#include <cstdint>
#include <vector>

#include "host/saves/slot_save_core.h"

inline std::vector<uint8_t> slotImageOf(const std::vector<uint8_t> &block, uint32_t seed) {
    std::vector<uint8_t> file(kSlotHeaderSize);
    makeSlotHeader(seed, block.data(), block.size(), file.data());
    file.insert(file.end(), block.begin(), block.end());
    applySlotStream(file.data(), file.data() + kSlotHeaderSize, block.size());
    return file;
}
