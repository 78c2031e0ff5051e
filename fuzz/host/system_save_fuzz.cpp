// Fuzz target: arbitrary bytes as "VESKSYS.SAV" and as "VESKSUB.SAV". An accepted image must
// give back, scrambled again under its own seed, the very bytes it was read from, and its
// trailer must be what a write of those bytes would carry on; a refusal must have its reason.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/host/check.h"
#include "host/engine/value_blocks_core.h"
#include "host/saves/scrambler.h"
#include "host/saves/system_save_core.h"

namespace {
void decodeAs(const uint8_t *data, size_t size, bool withTrailer) {
    std::vector<uint8_t> image(data, data + size);
    const SystemImage decoded = decodeSystemImage(image.data(), image.size(), withTrailer);
    const size_t minimum = withTrailer ? kSystemFileMinimum : kSubFileMinimum;
    const size_t frame = withTrailer ? 8 : 4;
    if (size < minimum) {
        FUZZ_REQUIRE(decoded.verdict == ImageVerdict::tooShort);
        FUZZ_REQUIRE(size == 0 || memcmp(image.data(), data, size) == 0); // not touched
        return;
    }
    if (withTrailer) {
        FUZZ_REQUIRE(decoded.memory.loadedTrailer == loadU32(data + size - 4));
        FUZZ_REQUIRE(decoded.memory.loadedChecksum == crc32(size - 8, data + 4));
        // Writing the same scrambled bytes again carries the difference on unchanged.
        FUZZ_REQUIRE(systemTrailer(data + 4, size - 8, decoded.memory) == decoded.memory.loadedTrailer);
    } else {
        FUZZ_REQUIRE(decoded.memory.loadedTrailer == 0 && decoded.memory.loadedChecksum == 0);
    }
    ScrambleGenerator generator;
    generator.seed(loadU32(data));
    const uint8_t firstPlain = uint8_t(data[4] ^ uint8_t(generator.next()));
    if (firstPlain != kIntKind) {
        FUZZ_REQUIRE(decoded.verdict == ImageVerdict::notVariables);
        return;
    }
    FUZZ_REQUIRE(decoded.verdict == ImageVerdict::accepted);
    FUZZ_REQUIRE(decoded.plainSize == size - frame);
    std::vector<uint8_t> again(image.begin(), image.begin() + long(decoded.plainSize));
    generator.seed(loadU32(data));
    xorWithStream(generator, again.data(), again.size());
    FUZZ_REQUIRE(memcmp(again.data(), data + 4, again.size()) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    decodeAs(data, size, true);
    decodeAs(data, size, false);
    return 0;
}
