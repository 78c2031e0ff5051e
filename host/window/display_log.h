// The display's lines of VESK.LOG (host/engine/host_log.h): what was asked, which modes the
// system offered and what it answered, by name. Window's thread only, as every display change.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "host/window/window_core.h"

// ChangeDisplaySettingsA(mode, flags), with its result logged by name (a test only when it
// fails); mode null: back to the registry's mode.
LONG changeDisplayLogged(DEVMODEA *mode, DWORD flags);
// The modes of the wanted size the system listed, each with its test, and the one chosen
// (-1: none).
void logOfferedModes(const DisplayModeInfo *modes, size_t count, const DisplayModeWant &want, int32_t chosen);
// A switch to full screen or to the window, as asked (CMD_SCREEN_FULL, CMD_SCREEN_WINDOW).
void logScreenSwitchAsked(int32_t mode);
