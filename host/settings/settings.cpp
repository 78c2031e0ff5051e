#include "host/settings/settings.h"

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/window/commands.h"
#include "host/window/display.h"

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

bool engineIsReady() {
    return engineReady == 1;
}

// Scripts' screen requests on their way to the window's thread.
volatile LONG screenRequestsQueued;
} // namespace

int32_t ReadSetting(const char *key) {
    const int32_t index = settingIndex(SettingsTable, key);
    if (index < 0) return -1;
    uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    DWORD got = 0;
    HANDLE file = CreateFileA(savePath(kFileName).text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    if (SetFilePointer(file, LONG(4 * index), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
        if (!ReadFile(file, bytes, sizeof bytes, &got, nullptr)) got = 0;
    CloseHandle(file);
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

void musicCommand(int32_t command) {
    if (!engineIsReady()) return;
    bgmMode = command;
    SetMenuChecks(BGM_GROUP, bgmMode);
    WriteSetting("BGM", bgmMode, true);
    SoundStatus = soundStatusAfterMusic(SoundStatus, command);
    engine.changeSoundStatus(SoundStatus);
}

void voiceCommand(int32_t command) {
    if (!engineIsReady()) return;
    voiceMode = command;
    SetMenuChecks(VOICE_GROUP, voiceMode);
    WriteSetting("Voice", voiceMode, true);
    // The engine hears of it with the next music command or at the next start.
    SoundStatus = soundStatusAfterVoice(SoundStatus, command);
}

namespace {
void setScreenMode(int32_t mode) {
    screenMode = mode;
    SetMenuChecks(SCREEN_GROUP, mode);
    // Stored before the switch: a switch that fails is undone by its own CMD_SCREEN_WINDOW.
    WriteSetting("ScreenMode", mode, true);
    SwitchScreenMode(mode, mainWindow);
}
} // namespace

void screenCommand(int32_t lParam) {
    if ((lParam == CMD_SCREEN_WINDOW || lParam == CMD_SCREEN_FULL) &&
        InterlockedCompareExchange(&screenRequestsQueued, 0, 0) > 0)
        InterlockedDecrement(&screenRequestsQueued);
    const int32_t target = screenCommandTarget(lParam, screenMode);
    if (target != screenMode) setScreenMode(target);
}

void screenWindowCommand() {
    // Minimising a framed window only minimises it.
    if (screenMode != CMD_SCREEN_FULL) return;
    setScreenMode(CMD_SCREEN_WINDOW);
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
