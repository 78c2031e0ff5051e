#include "host/settings/settings.h"

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/engine/command_numbers.h"

SettingsEntry SettingsTable[kSettingsCount + 1] = {
    {"ScreenMode", 0}, {"BGM", 0}, {"Voice", 0}, {"BytesPerPixel", 0}, {nullptr, 0},
};

int32_t screenMode;
int32_t bgmMode;
int32_t voiceMode;
int32_t colorDepth;
uint32_t SoundStatus;

namespace {
constexpr char kFileName[] = "VESK.ID";

// Host functions read the modes on the engine's thread while the window's thread may change
// them: one whole 32-bit load.
int32_t readShared(const int32_t &value) {
    return *static_cast<const volatile int32_t *>(&value);
}

// Scripts' screen requests on their way to the window's thread.
volatile LONG screenRequestsQueued;
} // namespace

int32_t ReadSetting(const char *key) {
    const int32_t index = settingIndex(SettingsTable, key);
    if (index < 0) return -1;
    uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    DWORD got = 0;
    {
        const OwnedHandle file(CreateFileA(savePath(kFileName).text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) return -1;
        if (SetFilePointer(file.handle, LONG(4 * index), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
            if (!ReadFile(file.handle, bytes, sizeof bytes, &got, nullptr)) got = 0;
    }
    return storedValue(bytes, got);
}

bool WriteSetting(const char *key, int32_t value, bool store) {
    const int32_t index = settingIndex(SettingsTable, key);
    if (index >= 0) SettingsTable[index].value = value;
    if (!store) return true;
    uint8_t bytes[kSettingsFileSize];
    encodeSettings(SettingsTable, bytes);
    const ByteSpan part{bytes, sizeof bytes};
    return writeFileReplacing(savePath(kFileName).text, &part, 1);
}

void LoadSettings() {
    const int32_t storedScreen = ReadSetting("ScreenMode");
    const int32_t storedBgm = ReadSetting("BGM");
    const int32_t storedVoice = ReadSetting("Voice");
    const int32_t storedDepth = ReadSetting("BytesPerPixel");
    const Options options = validateOptions(storedScreen, storedBgm, storedVoice, storedDepth);
    screenMode = options.screenMode;
    bgmMode = options.bgmMode;
    voiceMode = options.voiceMode;
    colorDepth = options.colorDepth;
    SoundStatus = startSoundStatus(options);
    WriteSetting("ScreenMode", screenMode, false);
    WriteSetting("BGM", bgmMode, false);
    WriteSetting("Voice", voiceMode, false);
    WriteSetting("BytesPerPixel", colorDepth, true);
}

void screenRequestHandled() {
    if (InterlockedCompareExchange(&screenRequestsQueued, 0, 0) > 0) InterlockedDecrement(&screenRequestsQueued);
}

HLOCAL __cdecl screenModeRequest(HLOCAL argument) {
    const int32_t wanted = takeInt(argument);
    const int32_t mode = readShared(screenMode);
    // The request carries the mode it wants, so that two in a row do not cancel each other.
    const int32_t target =
        screenRequestTarget(wanted, mode, InterlockedCompareExchange(&screenRequestsQueued, 0, 0) > 0);
    if (target != 0) {
        InterlockedIncrement(&screenRequestsQueued);
        if (!PostMessageA(mainWindow, WM_COMMAND, CMD_SCREEN_FULL, target)) InterlockedDecrement(&screenRequestsQueued);
    }
    return makeIntBlock(mode == CMD_SCREEN_WINDOW ? 1 : 0);
}

void resetScreenRequests() {
    InterlockedExchange(&screenRequestsQueued, 0);
}

HLOCAL __cdecl colorDepthRequest(HLOCAL argument) {
    const int32_t wanted = takeInt(argument);
    if (depthRequestPosts(wanted, readShared(colorDepth))) PostMessageA(mainWindow, WM_COMMAND, CMD_COLOR_DEPTH, 0);
    return nullptr;
}
