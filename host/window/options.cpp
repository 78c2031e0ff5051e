#include "host/window/options.h"

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/startup.h"
#include "host/settings/settings.h"
#include "host/engine/command_numbers.h"
#include "host/window/display.h"

void musicCommand(int32_t command) {
    if (engineReady != 1) return;
    bgmMode = command;
    SetMenuChecks(BGM_GROUP, bgmMode);
    WriteSetting("BGM", bgmMode, true);
    SoundStatus = soundStatusAfterMusic(SoundStatus, command);
    engine.changeSoundStatus(SoundStatus);
}

void voiceCommand(int32_t command) {
    if (engineReady != 1) return;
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
    if (lParam == CMD_SCREEN_WINDOW || lParam == CMD_SCREEN_FULL) screenRequestHandled();
    const int32_t target = screenCommandTarget(lParam, screenMode);
    if (target != screenMode) setScreenMode(target);
}

void screenWindowCommand() {
    // Minimising a framed window only minimises it.
    if (screenMode != CMD_SCREEN_FULL) return;
    setScreenMode(CMD_SCREEN_WINDOW);
}

