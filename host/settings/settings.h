// The player's options in "VESK.ID", and the sound-status word the engine receives.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/settings/settings_core.h"

// Written on the window's thread (LoadSettings, the option commands); host functions 8 and 9
// read screenMode and colorDepth on the engine's thread with whole 32-bit loads.
struct SettingsState {
    // The options in file order; the values are 0 until LoadSettings. Ended by a null key.
    SettingsEntry SettingsTable[kSettingsCount + 1];
    int32_t screenMode; // 40030 windowed, 40031 full screen
    int32_t bgmMode;    // 40010 on, 40011 off
    int32_t voiceMode;  // 40020, 40021, 40022
    int32_t colorDepth; // 16 or 32
    uint32_t SoundStatus;
    bool unsaved;          // the last write of the file failed: it does not hold the table
    StoredSettings stored; // what the file holds, as last read or written
};
extern SettingsState settingsState;
// As a fresh process has it, for tests (also for those that take host function 8's commands
// from the queue themselves).
void resetSettingsState();

// The stored value of key, -1 when the key is unknown, the file missing or too short.
int32_t ReadSetting(const char *key);
// Where WriteSetting puts a value: in the table only, or in the table and then the whole file.
enum class SettingStore { tableOnly, tableAndFile };
// Sets key's value in settingsState.SettingsTable; with tableAndFile, replaces the whole file
// (even for an unknown key) unless it is known to hold the table already. Returns whether the
// file holds the table (always true with tableOnly).
bool WriteSetting(const char *key, int32_t value, SettingStore store);
// Writes the whole file again when the last write of a changed option failed (before Windows
// ends the process); whether the file now holds the table.
bool StoreUnsavedSettings();
// Reads, validates and publishes the four options, builds settingsState.SoundStatus and writes
// the file when it does not hold them as they are (missing, short, corrected).
void LoadSettings();

HLOCAL __cdecl screenModeRequest(HLOCAL argument); // 8
// Host function 8 counts its requests in the script gate (screenRequestPosted).
// A script's screen request is the screen command with the mode asked for as its lParam.
bool isScriptScreenRequest(uint32_t command, int32_t lParam);
HLOCAL __cdecl colorDepthRequest(HLOCAL argument); // 9
