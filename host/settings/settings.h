// The player's options in "VESK.ID", and the sound-status word the engine receives.
#pragma once
#include <windows.h>
#include <cstdint>

extern int32_t screenMode; // 40030 windowed, 40031 full screen
extern int32_t bgmMode;    // 40010 on, 40011 off
extern int32_t voiceMode;  // 40020, 40021, 40022
extern int32_t colorDepth; // 16 or 32
extern uint32_t SoundStatus;

int32_t ReadSetting(const char *key);
void WriteSetting(const char *key, int32_t value, bool store);
void LoadSettings();

// The option commands, called by the dispatcher.
void musicCommand(int32_t command);
void voiceCommand(int32_t command);
void screenCommand();

HLOCAL __cdecl screenModeRequest(HLOCAL argument); // 8
HLOCAL __cdecl colorDepthRequest(HLOCAL argument); // 9
