// Command numbers, the menu's check-mark groups and the dispatcher of the main window.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/window/command_numbers.h"

// Check-mark groups, each ended by 0.
extern const int32_t SCREEN_GROUP[];
extern const int32_t BGM_GROUP[];
extern const int32_t VOICE_GROUP[];

void SetMenuChecks(const int32_t *group, int32_t selected);
LRESULT DispatchCommand(HWND window, WPARAM command, LPARAM lParam);
