#include "host/settings/settings.h"

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/engine/command_numbers.h"

namespace {
const SettingsState kFreshSettings = {
    {{"ScreenMode", 0}, {"BGM", 0}, {"Voice", 0}, {"BytesPerPixel", 0}, {nullptr, 0}}, 0, 0, 0, 0, 0, 0,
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

// The first bytes of the settings file, up to its four options; 0 when it cannot be read.
size_t readSettingsImage(uint8_t (&image)[kSettingsFileSize]) {
    const OwnedHandle file(CreateFileA(savePath(kFileName).text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return 0;
    size_t done = 0;
    while (done < sizeof image) {
        DWORD got = 0;
        if (!ReadFile(file.handle, image + done, DWORD(sizeof image - done), &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}
} // namespace

int32_t ReadSetting(const char *key) {
    const int32_t index = settingIndex(settingsState.SettingsTable, key);
    if (index < 0) return -1;
    uint8_t image[kSettingsFileSize];
    return storedSetting(image, readSettingsImage(image), index);
}

bool WriteSetting(const char *key, int32_t value, bool store) {
    const int32_t index = settingIndex(settingsState.SettingsTable, key);
    if (index >= 0) settingsState.SettingsTable[index].value = value;
    if (!store) return true;
    uint8_t bytes[kSettingsFileSize];
    encodeSettings(settingsState.SettingsTable, bytes);
    const ByteSpan part{bytes, sizeof bytes};
    return writeFileReplacing(savePath(kFileName).text, &part, 1);
}

void LoadSettings() {
    uint8_t image[kSettingsFileSize];
    const Options options = decodeSettingsImage(image, readSettingsImage(image));
    settingsState.screenMode = options.screenMode;
    settingsState.bgmMode = options.bgmMode;
    settingsState.voiceMode = options.voiceMode;
    settingsState.colorDepth = options.colorDepth;
    settingsState.SoundStatus = startSoundStatus(options);
    WriteSetting("ScreenMode", settingsState.screenMode, false);
    WriteSetting("BGM", settingsState.bgmMode, false);
    WriteSetting("Voice", settingsState.voiceMode, false);
    WriteSetting("BytesPerPixel", settingsState.colorDepth, true);
}

void screenRequestHandled() {
    if (InterlockedCompareExchange(&settingsState.screenRequestsQueued, 0, 0) > 0)
        InterlockedDecrement(&settingsState.screenRequestsQueued);
}

HLOCAL __cdecl screenModeRequest(HLOCAL argument) {
    const int32_t wanted = takeInt(argument);
    const int32_t mode = readShared(settingsState.screenMode);
    // The request carries the mode it wants, so that two in a row do not cancel each other.
    const int32_t target =
        screenRequestTarget(wanted, mode, InterlockedCompareExchange(&settingsState.screenRequestsQueued, 0, 0) > 0);
    if (target != 0) {
        InterlockedIncrement(&settingsState.screenRequestsQueued);
        if (!PostMessageA(startupState.mainWindow, WM_COMMAND, CMD_SCREEN_FULL, target))
            InterlockedDecrement(&settingsState.screenRequestsQueued);
    }
    return makeIntBlock(mode == CMD_SCREEN_WINDOW ? 1 : 0);
}

HLOCAL __cdecl colorDepthRequest(HLOCAL argument) {
    const int32_t wanted = takeInt(argument);
    if (depthRequestPosts(wanted, readShared(settingsState.colorDepth)))
        PostMessageA(startupState.mainWindow, WM_COMMAND, CMD_COLOR_DEPTH, 0);
    return nullptr;
}
