/*
 * Converts between the settings file's bytes and valid options, and works out the sound word and
 * the targets of display requests. Reading goes from storedSetting through validateOptions;
 * writing goes through encodeSettings, whose bytes settingsWouldChange compares with the
 * StoredSettings of the last read or write. No function here keeps state: the caller passes in the
 * table, the word or the current mode and stores the result.
 */
#include "host/settings/settings_core.h"

#include <cstring>

#include "host/engine/command_numbers.h"

namespace {
constexpr uint32_t kAlwaysSet = 2;
constexpr uint32_t kMusicOnBits = 0x10000001;
constexpr uint32_t kMusicBit = 1;
constexpr uint32_t kVoiceBit = 4;
} // namespace

// A null key is turned away first because strcmp may not be given one; the loop relies on the
// table's null-key end entry.
int32_t settingIndex(const SettingsEntry *table, const char *key) {
    if (!key) return -1;
    for (int32_t i = 0; table[i].key; ++i)
        if (strcmp(table[i].key, key) == 0) return i;
    return -1;
}

int32_t storedValue(const uint8_t *bytes, size_t count) {
    uint32_t value = 0;
    // With count 2 and bytes 10 00 (hex) this gives 0xFFFF0010, which no option accepts, so a
    // cut-off value ends as the default.
    for (size_t i = 0; i < 4; ++i) value |= uint32_t(i < count ? bytes[i] : 0xFF) << (8 * i);
    return int32_t(value);
}

int32_t storedSetting(const uint8_t *image, size_t size, int32_t index) {
    if (index < 0 || size_t(index) >= kSettingsCount) return -1;
    const size_t offset = 4 * size_t(index);
    // The size test comes first because size - offset is unsigned and would wrap. With size 6,
    // option 1 has two bytes left; with size 4 it has none and reads as -1.
    return size > offset ? storedValue(image + offset, size - offset) : storedValue(image, 0);
}

Options decodeSettingsImage(const uint8_t *image, size_t size) {
    return validateOptions(storedSetting(image, size, 0), storedSetting(image, size, 1), storedSetting(image, size, 2),
                           storedSetting(image, size, 3));
}

// Values go by position, not key, so the table's order must match the indices decodeSettingsImage
// reads. 40031 (0x9C5F) is written as 5F 9C 00 00.
void encodeSettings(const SettingsEntry *table, uint8_t out[kSettingsFileSize]) {
    for (size_t i = 0; i < kSettingsCount; ++i) {
        const uint32_t value = uint32_t(table[i].value);
        for (size_t b = 0; b < 4; ++b) out[4 * i + b] = uint8_t(value >> (8 * b));
    }
}

StoredSettings storedSettingsOf(const uint8_t *image, size_t size) {
    StoredSettings stored{};
    stored.known = size == kSettingsFileSize;
    if (stored.known) memcpy(stored.bytes, image, kSettingsFileSize);
    return stored;
}

StoredSettings storedSettingsAfterWrite(const SettingsEntry *table, bool written) {
    StoredSettings stored{};
    stored.known = written;
    if (written) encodeSettings(table, stored.bytes);
    return stored;
}

bool settingsWouldChange(const SettingsEntry *table, const StoredSettings &stored) {
    // Unknown contents have zeroed bytes, which would otherwise match a table whose values are
    // still 0.
    if (!stored.known) return true;
    uint8_t bytes[kSettingsFileSize];
    encodeSettings(table, bytes);
    return memcmp(bytes, stored.bytes, kSettingsFileSize) != 0;
}

Options validateOptions(int32_t storedScreen, int32_t storedBgm, int32_t storedVoice, int32_t storedDepth) {
    Options options;
    options.screenMode = storedScreen == CMD_SCREEN_FULL ? CMD_SCREEN_FULL : CMD_SCREEN_WINDOW;
    options.bgmMode = storedBgm == CMD_BGM_OFF ? CMD_BGM_OFF : CMD_BGM_ON;
    options.voiceMode = storedVoice == CMD_VOICE_2 || storedVoice == CMD_VOICE_3 ? storedVoice : CMD_VOICE_1;
    options.colorDepth = storedDepth == 16 || storedDepth == 32 ? storedDepth : 16;
    return options;
}

// Music on with voice 1 gives 2 | 0x10000001 | 4 = 0x10000007; switching the music off later
// leaves 0x10000006.
uint32_t startSoundStatus(const Options &options) {
    uint32_t status = kAlwaysSet;
    if (options.bgmMode == CMD_BGM_ON) status |= kMusicOnBits;
    if (options.voiceMode == CMD_VOICE_1) status |= kVoiceBit;
    return status;
}

uint32_t soundStatusAfterMusic(uint32_t status, int32_t command) {
    return command == CMD_BGM_ON ? status | kMusicOnBits : status & ~kMusicBit;
}

uint32_t soundStatusAfterVoice(uint32_t status, int32_t command) {
    return command == CMD_VOICE_1 ? status | kVoiceBit : status & ~kVoiceBit;
}

int32_t screenRequestTarget(int32_t wanted, int32_t currentMode, bool requestsQueued) {
    if (wanted != 0 && wanted != 1) return 0;
    const int32_t target = wanted == 1 ? CMD_SCREEN_FULL : CMD_SCREEN_WINDOW;
    // In full screen with a windowed request still queued, a new full-screen request must post, or
    // the windowed one would win.
    return target != currentMode || requestsQueued ? target : 0;
}

int32_t screenCommandTarget(int32_t lParam, int32_t currentMode) {
    if (lParam == CMD_SCREEN_WINDOW || lParam == CMD_SCREEN_FULL) return lParam;
    if (lParam == kScreenFullForMaximise) return CMD_SCREEN_FULL;
    return currentMode == CMD_SCREEN_FULL ? CMD_SCREEN_WINDOW : CMD_SCREEN_FULL;
}

bool depthRequestPosts(int32_t wanted, int32_t currentDepth) {
    return (wanted == 16 || wanted == 32) && wanted != currentDepth;
}
