// The dialog in which the player names the hero.
#pragma once
#include <windows.h>
#include <cstdint>

// The three names the last dialog to close left, from which the next one starts (each dialog
// works on a copy of its own); window's thread only (the dialogs run there).
struct NameEntryState {
    char familyName[64];
    char givenName[64];
    char nickname[64];
};
extern NameEntryState nameEntryState;
// As a fresh process has it, for tests.
void resetNameEntryState();

// What the main window answers a script's name entry sent while the window is dragged: the
// dialog would take the drop from the move loop, so the script sends it again after the drop.
inline constexpr LRESULT kNameEntryAfterDrop = 0x4E44;

LRESULT RunNameEntry(int32_t index);
INT_PTR CALLBACK NameEntryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HLOCAL __cdecl nameEntryRequest(HLOCAL argument); // 15
