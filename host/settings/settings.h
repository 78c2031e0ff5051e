// The player's options in "VESK.ID", and the sound-status word the engine receives.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/settings/settings_rules.h"

// The options in file order; the values are 0 until LoadSettings. Ended by a null key.
extern SettingsEntry SettingsTable[kSettingsCount + 1];

extern int32_t screenMode; // 40030 windowed, 40031 full screen
extern int32_t bgmMode;    // 40010 on, 40011 off
extern int32_t voiceMode;  // 40020, 40021, 40022
extern int32_t colorDepth; // 16 or 32
extern uint32_t SoundStatus;

// The stored value of key, -1 when the key is unknown, the file missing or too short.
int32_t ReadSetting(const char *key);
// Sets key's value in SettingsTable; with store, replaces the whole file (even for an unknown
// key). Returns whether the file was written (always true without store).
bool WriteSetting(const char *key, int32_t value, bool store);
// Reads, validates and publishes the four options, builds SoundStatus and rewrites the file.
void LoadSettings();

HLOCAL __cdecl screenModeRequest(HLOCAL argument); // 8
// The window's thread took one of the screen requests that host function 8 posted.
void screenRequestHandled();
// Forgets the screen requests counted as on their way, for tests that take them from the queue.
void resetScreenRequests();
HLOCAL __cdecl colorDepthRequest(HLOCAL argument); // 9
