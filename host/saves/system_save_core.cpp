#include "host/saves/system_save_core.h"

#include "host/engine/value_blocks_core.h"
#include "host/saves/scrambler.h"

TrailerMemory readTrailer(const uint8_t *file, size_t size) {
    if (size < 8) return {0, 0};
    return {loadU32(file + size - 4), crc32(size - 8, file + 4)};
}

uint32_t systemTrailer(const uint8_t *scrambled, size_t size, TrailerMemory memory) {
    return crc32(size, scrambled) + (memory.loadedTrailer - memory.loadedChecksum);
}
