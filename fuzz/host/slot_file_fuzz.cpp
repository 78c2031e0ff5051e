// Fuzz target: arbitrary bytes as a slot file, read whole as a load reads it and by its first
// bytes as the catalogue reads it. The two readings must agree on the header, and an accepted
// file scrambled again must be the bytes it was read from.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/host/check.h"
#include "host/engine/value_blocks_core.h"
#include "host/saves/catalogue_core.h"
#include "host/saves/slot_save_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    const SlotImage decoded = decodeSlotImage(image.data(), image.size());
    // The catalogue reads at most the header, from a buffer of the header's size.
    uint8_t header[kSlotHeaderSize] = {};
    const size_t headerBytes = size < kSlotHeaderSize ? size : kSlotHeaderSize;
    if (headerBytes) memcpy(header, data, headerBytes);
    const SlotHeaderReading reading = readSlotHeader(header, headerBytes);
    FUZZ_REQUIRE(reading.holdsSave == (size >= kSlotHeaderSize));
    FUZZ_REQUIRE(reading.mark == ' ' || reading.mark == '*');
    if (size <= kSlotHeaderSize) {
        FUZZ_REQUIRE(decoded.verdict == ImageVerdict::tooShort);
        FUZZ_REQUIRE(size == 0 || memcmp(image.data(), data, size) == 0); // not touched
        return 0;
    }
    FUZZ_REQUIRE(decoded.verdict == ImageVerdict::accepted);
    FUZZ_REQUIRE(decoded.blockSize == size - kSlotHeaderSize);
    FUZZ_REQUIRE(memcmp(image.data(), data, 4) == 0); // the seed stays plain
    const int32_t value = int32_t(loadU32(image.data() + 8));
    FUZZ_REQUIRE(slotHeaderValue(header) == value);
    FUZZ_REQUIRE(reading.mark == slotMark(value));
    applySlotStream(image.data(), image.data() + kSlotHeaderSize, decoded.blockSize);
    FUZZ_REQUIRE(memcmp(image.data(), data, size) == 0);
    return 0;
}
