// The dialog in which the player names the hero.
#pragma once
#include <windows.h>
#include <cstdint>

extern char familyName[64];
extern char givenName[64];
extern char nickname[64];

LRESULT RunNameEntry(int32_t index);
INT_PTR CALLBACK NameEntryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HLOCAL __cdecl nameEntryRequest(HLOCAL argument); // 15
