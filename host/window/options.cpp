#include "host/window/options.h"

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/settings/settings.h"
#include "host/engine/command_numbers.h"
#include "host/window/display.h"

void musicCommand(int32_t command) {
    if (engineState.engineReady != 1) return;
    settingsState.bgmMode = command;
    SetMenuChecks(BGM_GROUP, settingsState.bgmMode);
    WriteSetting("BGM", settingsState.bgmMode, SettingStore::tableAndFile);
    settingsState.SoundStatus = soundStatusAfterMusic(settingsState.SoundStatus, command);
    engine.changeSoundStatus(settingsState.SoundStatus);
}

void voiceCommand(int32_t command) {
    if (engineState.engineReady != 1) return;
    settingsState.voiceMode = command;
    SetMenuChecks(VOICE_GROUP, settingsState.voiceMode);
    WriteSetting("Voice", settingsState.voiceMode, SettingStore::tableAndFile);
    // The engine hears of it with the next music command or at the next start.
    settingsState.SoundStatus = soundStatusAfterVoice(settingsState.SoundStatus, command);
}

namespace {
void setScreenMode(int32_t mode) {
    settingsState.screenMode = mode;
    SetMenuChecks(SCREEN_GROUP, mode);
    // Stored before the switch: a switch that fails is undone by its own CMD_SCREEN_WINDOW.
    WriteSetting("ScreenMode", mode, SettingStore::tableAndFile);
    SwitchScreenMode(mode, startupState.mainWindow);
}
} // namespace

void screenCommand(int32_t lParam) {
    const int32_t target = screenCommandTarget(lParam, settingsState.screenMode);
    if (target != settingsState.screenMode) setScreenMode(target);
    // Only now: the host calls that wait for the script's request see the switch complete.
    if (isScriptScreenRequest(uint32_t(CMD_SCREEN_FULL), lParam)) screenRequestHandled();
}

void screenWindowCommand() {
    // Minimising a framed window only minimises it.
    if (settingsState.screenMode != CMD_SCREEN_FULL) return;
    setScreenMode(CMD_SCREEN_WINDOW);
}
