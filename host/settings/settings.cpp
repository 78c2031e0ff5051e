// PLACEHOLDER until the settings subsystem lands.
#include "host/settings/settings.h"
#include "host/engine/value_blocks.h"
int32_t screenMode = 40030, bgmMode = 40010, voiceMode = 40020, colorDepth = 16;
uint32_t SoundStatus = 2;
int32_t ReadSetting(const char *) { return -1; }
void WriteSetting(const char *, int32_t, bool) {}
void LoadSettings() {}
void musicCommand(int32_t) {}
void voiceCommand(int32_t) {}
void screenCommand() {}
HLOCAL __cdecl screenModeRequest(HLOCAL a) { freeBlock(a); return nullptr; }
HLOCAL __cdecl colorDepthRequest(HLOCAL a) { freeBlock(a); return nullptr; }
