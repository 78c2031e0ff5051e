// Fuzz target: arbitrary bytes as a block that the engine hands over, read the ways the host
// reads one (an integer, a text into its 512- and 256-byte buffers or smaller ones, a string
// variable). No read may pass the block or the buffer, and every text must end inside it.
//
// Input: 1 byte choosing the buffer of the reads (its size is that byte, 0 to 255, or 512
// when it is 255), then the block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/host/check.h"
#include "host/engine/value_blocks_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const size_t cap = data[0] == 255 ? 512 : data[0];
    // The block in a buffer of its own size, so that any read past it is seen.
    const std::vector<uint8_t> block(data + 1, data + size);
    const uint8_t *bytes = block.empty() ? nullptr : block.data();
    uint8_t none = 0;
    if (!bytes) bytes = &none; // an empty block still has an address
    const size_t blockSize = block.size();

    const int32_t value = readBlockInt(bytes, blockSize);
    FUZZ_REQUIRE(blockSize < kIntBlockSize ? value == 0 : value == int32_t(loadU32(bytes + 4)));

    std::vector<char> out(cap ? cap : 1, char(0x5A));
    const size_t copied = readBlockText(bytes, blockSize, out.data(), cap);
    if (cap) {
        FUZZ_REQUIRE(copied < cap && out[copied] == 0 && strlen(out.data()) == copied);
        FUZZ_REQUIRE(blockSize <= 4 ? copied == 0 : copied <= blockSize - 4);
        if (copied) FUZZ_REQUIRE(memcmp(out.data(), bytes + 4, copied) == 0);
        // It stops only at a NUL, the block's end or the buffer's.
        FUZZ_REQUIRE(blockSize <= 4 + copied || copied + 1 == cap || bytes[4 + copied] == 0);
    } else {
        FUZZ_REQUIRE(copied == 0 && out[0] == char(0x5A));
    }

    std::fill(out.begin(), out.end(), char(0x5A));
    const long length = readStringVariable(bytes, blockSize, out.data(), cap);
    if (blockSize < 1 || bytes[0] != kStringKind) {
        FUZZ_REQUIRE(length == -1);
    } else if (cap == 0) {
        FUZZ_REQUIRE(length == 0);
    } else {
        FUZZ_REQUIRE(length >= 0 && size_t(length) < cap && out[size_t(length)] == 0);
        FUZZ_REQUIRE(blockSize < 3 ? length == 0 : size_t(length) <= blockSize - 3);
        if (length) FUZZ_REQUIRE(memcmp(out.data(), bytes + 3, size_t(length)) == 0);
    }
    return 0;
}
