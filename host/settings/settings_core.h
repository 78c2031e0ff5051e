// The settings file's layout, the validation of the stored options and the sound-status word.
// Pure: no windows.h.
#pragma once
#include <cstddef>
#include <cstdint>

// One option: its key and its value. A table of them ends with an entry whose key is null.
struct SettingsEntry {
    const char *key;
    int32_t value;
};

inline constexpr size_t kSettingsCount = 4;
inline constexpr size_t kSettingsFileSize = 4 * kSettingsCount;

// Index of key in the table by exact, case-sensitive comparison; -1 when no entry has it.
int32_t settingIndex(const SettingsEntry *table, const char *key);

// The value of a stored option read as a 32-bit little-endian integer, when only count of its
// four bytes could be read (count 0 to 4): the bytes that are missing count as 0xFF, so a
// value that is missing whole reads as -1.
int32_t storedValue(const uint8_t *bytes, size_t count);

// The stored value of option index from the first size bytes of the settings file, as
// storedValue reads it: an index outside the file's four options reads as missing, -1.
int32_t storedSetting(const uint8_t *image, size_t size, int32_t index);

// The whole file: the values of the first kSettingsCount entries, little-endian, in order.
void encodeSettings(const SettingsEntry *table, uint8_t out[kSettingsFileSize]);

// What the settings file holds, as this run knows it: the bytes it was last read as or written
// with, so that a table it already holds is not written again (a start, an option chosen again).
struct StoredSettings {
    uint8_t bytes[kSettingsFileSize];
    bool known; // false: missing, shorter or longer than the table, not read, or a failed write
};
// The file as read: the first size bytes of it, read up to one byte past the table so that a
// longer file shows. Known only when they are exactly the table's bytes.
StoredSettings storedSettingsOf(const uint8_t *image, size_t size);
// The file after a write of the table: known when the write went through.
StoredSettings storedSettingsAfterWrite(const SettingsEntry *table, bool written);
// Whether writing the table would change the file: what it holds is not known, or differs.
bool settingsWouldChange(const SettingsEntry *table, const StoredSettings &stored);

struct Options {
    int32_t screenMode;
    int32_t bgmMode;
    int32_t voiceMode;
    int32_t colorDepth;
};

// The options as stored (any values, -1 for missing) made valid: a value outside its set
// becomes the default (windowed, music on, voice 1, 16 bits).
Options validateOptions(int32_t storedScreen, int32_t storedBgm, int32_t storedVoice, int32_t storedDepth);

// The options that the first size bytes of a settings file give, made valid.
Options decodeSettingsImage(const uint8_t *image, size_t size);

// The word the engine receives at start for valid options.
uint32_t startSoundStatus(const Options &options);
// The word after a music command (CMD_BGM_ON or CMD_BGM_OFF). Turning music on sets bits 28
// and 0; turning it off clears bit 0 only.
uint32_t soundStatusAfterMusic(uint32_t status, int32_t command);
// The word after a voice command: bit 2 set for CMD_VOICE_1, clear for the others.
uint32_t soundStatusAfterVoice(uint32_t status, int32_t command);

// The mode that a script's screen-mode request (0 windowed, 1 full screen, other values only
// ask) posts with the screen command, or 0 when it posts nothing: a request for the current
// mode posts nothing, unless earlier requests are still on their way (the last one handled
// wins, so this one must follow them).
int32_t screenRequestTarget(int32_t wanted, int32_t currentMode, bool requestsQueued);
// The lParam with which a maximised frame sends the screen command: it asks for full screen.
// One maximise can bring two maximised sizes (seen under Wine when another program maximises
// the window while a box is open), and as toggles the second undid the first.
inline constexpr int32_t kScreenFullForMaximise = 0x4D58;
// The mode the screen command switches to: the mode a script's request carries in lParam
// (CMD_SCREEN_WINDOW or CMD_SCREEN_FULL), full screen for a maximise, or the other mode for
// anything else (the menu's item sends 0): the menu item toggles.
int32_t screenCommandTarget(int32_t lParam, int32_t currentMode);
// Whether a script's colour-depth request needs the colour-depth command posted.
bool depthRequestPosts(int32_t wanted, int32_t currentDepth);
