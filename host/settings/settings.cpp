#include "host/settings/settings.h"

#include "host/engine/file_bytes.h"
#include "host/engine/file_reading.h"
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/engine/command_numbers.h"

namespace {
const SettingsState kFreshSettings = {
    {{"ScreenMode", 0}, {"BGM", 0}, {"Voice", 0}, {"BytesPerPixel", 0}, {nullptr, 0}}, 0, 0, 0, 0, 0, false, {},
};
} // namespace

SettingsState settingsState = kFreshSettings;

void resetSettingsState() {
    settingsState = kFreshSettings;
}

namespace {
constexpr char kFileName[] = "VESK.ID";

// Host functions read the modes on the engine's thread while the window's thread may change
// them: one whole 32-bit load.
int32_t readShared(const int32_t &value) {
    return *static_cast<const volatile int32_t *>(&value);
}

// The first bytes of the settings file, up to its four options and one more, which tells a
// longer file; 0 when it cannot be read. *unreadable: the file is there, but stayed held by
// another program or could not be opened.
size_t readSettingsImage(uint8_t (&image)[kSettingsFileSize + 1], bool *unreadable = nullptr) {
    const ReadingFile opened = openReadingWaiting(savePath(kFileName).text);
    const OwnedHandle file(opened.handle);
    if (unreadable) *unreadable = opened.outcome == FileReading::unreadable;
    if (!file.valid()) return 0;
    return readFileChunks(file.handle, image, sizeof image);
}
} // namespace

int32_t ReadSetting(const char *key) {
    const int32_t index = settingIndex(settingsState.SettingsTable, key);
    if (index < 0) return -1;
    uint8_t image[kSettingsFileSize + 1];
    return storedSetting(image, readSettingsImage(image), index);
}

namespace {
// The whole table into the file.
bool writeTable() {
    uint8_t bytes[kSettingsFileSize];
    encodeSettings(settingsState.SettingsTable, bytes);
    const ByteSpan part{bytes, sizeof bytes};
    settingsState.unsaved = !writeSaveFile(kFileName, &part, 1);
    settingsState.stored = storedSettingsAfterWrite(settingsState.SettingsTable, !settingsState.unsaved);
    return !settingsState.unsaved;
}

// A file that holds the table already is left as it is: every write of a folder that cannot be
// written would fail and be told again, and a start would restamp the file for nothing.
bool storeTable() {
    return !settingsWouldChange(settingsState.SettingsTable, settingsState.stored) || writeTable();
}
} // namespace

bool WriteSetting(const char *key, int32_t value, SettingStore store) {
    const int32_t index = settingIndex(settingsState.SettingsTable, key);
    if (index >= 0) settingsState.SettingsTable[index].value = value;
    if (store == SettingStore::tableOnly) return true;
    return storeTable();
}

bool StoreUnsavedSettings() {
    return !settingsState.unsaved || writeTable();
}

void LoadSettings() {
    uint8_t image[kSettingsFileSize + 1];
    bool unreadable = false;
    const size_t size = readSettingsImage(image, &unreadable);
    settingsState.stored = storedSettingsOf(image, size);
    const Options options = decodeSettingsImage(image, size);
    settingsState.screenMode = options.screenMode;
    settingsState.bgmMode = options.bgmMode;
    settingsState.voiceMode = options.voiceMode;
    settingsState.colorDepth = options.colorDepth;
    settingsState.SoundStatus = startSoundStatus(options);
    WriteSetting("ScreenMode", settingsState.screenMode, SettingStore::tableOnly);
    WriteSetting("BGM", settingsState.bgmMode, SettingStore::tableOnly);
    WriteSetting("Voice", settingsState.voiceMode, SettingStore::tableOnly);
    // A file another program keeps from us is not replaced by the defaults: the player's options
    // come back at the next start (a changed option is still written, whole). One that holds
    // the options as they are is not written.
    WriteSetting("BytesPerPixel", settingsState.colorDepth,
                 unreadable ? SettingStore::tableOnly : SettingStore::tableAndFile);
}

bool isScriptScreenRequest(uint32_t command, int32_t lParam) {
    return command == uint32_t(CMD_SCREEN_FULL) && (lParam == CMD_SCREEN_WINDOW || lParam == CMD_SCREEN_FULL);
}

HLOCAL __cdecl screenModeRequest(HLOCAL argument) {
    const int32_t wanted = takeInt(argument);
    const int32_t mode = readShared(settingsState.screenMode);
    // The request carries the mode it wants, so that two in a row do not cancel each other.
    const int32_t target = screenRequestTarget(wanted, mode, screenRequestsOnTheirWay());
    if (target != 0) {
        screenRequestPosted();
        if (!PostMessageA(startupState.mainWindow, WM_COMMAND, CMD_SCREEN_FULL, target)) screenRequestHandled();
    }
    return makeIntBlock(mode == CMD_SCREEN_WINDOW ? 1 : 0);
}

HLOCAL __cdecl colorDepthRequest(HLOCAL argument) {
    const int32_t wanted = takeInt(argument);
    if (depthRequestPosts(wanted, readShared(settingsState.colorDepth)))
        PostMessageA(startupState.mainWindow, WM_COMMAND, CMD_COLOR_DEPTH, 0);
    return nullptr;
}
