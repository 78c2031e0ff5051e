// Fuzz target: arbitrary bytes as the settings file. Every option read must be the file's
// little-endian value where its four bytes are there, and the options made of them must be
// valid whatever they held.
#include <cstdint>

#include "fuzz/host/check.h"
#include "host/engine/command_numbers.h"
#include "host/settings/settings_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (int32_t index = -1; index <= int32_t(kSettingsCount); ++index) {
        const int32_t stored = storedSetting(data, size, index);
        if (index < 0 || index >= int32_t(kSettingsCount)) {
            FUZZ_REQUIRE(stored == -1);
            continue;
        }
        uint32_t want = 0;
        for (size_t b = 0; b < 4; ++b) {
            const size_t at = 4 * size_t(index) + b;
            want |= uint32_t(at < size ? data[at] : 0xFF) << (8 * b);
        }
        FUZZ_REQUIRE(stored == int32_t(want));
    }
    const Options options = decodeSettingsImage(data, size);
    FUZZ_REQUIRE(options.screenMode == CMD_SCREEN_WINDOW || options.screenMode == CMD_SCREEN_FULL);
    FUZZ_REQUIRE(options.bgmMode == CMD_BGM_ON || options.bgmMode == CMD_BGM_OFF);
    FUZZ_REQUIRE(options.voiceMode == CMD_VOICE_1 || options.voiceMode == CMD_VOICE_2 ||
                 options.voiceMode == CMD_VOICE_3);
    FUZZ_REQUIRE(options.colorDepth == 16 || options.colorDepth == 32);
    // What is stored valid is kept.
    if (storedSetting(data, size, 0) == CMD_SCREEN_FULL) FUZZ_REQUIRE(options.screenMode == CMD_SCREEN_FULL);
    if (storedSetting(data, size, 3) == 32) FUZZ_REQUIRE(options.colorDepth == 32);
    return 0;
}
