// The start's and the end's lines of VESK.LOG (host/engine/host_log.h). Window's thread only.
#pragma once
#include <windows.h>

#include "host/engine/save_folder_core.h"

// The program's version, Windows' version as reported and as it is, the code pages and the
// program folder.
void logStart(const wchar_t *programFolder);
// The save folder, why it was chosen, and every folder looked at or passed by on the way.
void logSaveFolderChoice(const SaveFolderChoice &choice);
// A start refused before the window: the box's text in the host's words and the reason.
void logRefusedStart(const char *what, const wchar_t *name, DWORD error);
// A screen of too few colours for the game.
void logRefusedDepth(int bitsPerPixel);
// OXM_Initialize gave no display window; error: the thread's last error then.
void logEngineStartFailed(DWORD error);
// The program's end with its exit code.
void logExit(int code);
