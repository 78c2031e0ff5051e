// Framed window and 800 x 600 full screen, and the menu bar in full screen.
#pragma once
#include <windows.h>
#include <cstdint>

inline constexpr LONG kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

extern HMENU mainMenu;
extern bool menuBarShown;

int32_t OuterWidth(int32_t clientWidth);
int32_t OuterHeight(int32_t clientHeight);
// Size and centred place of the framed window, with insertAfter as the insertion point.
void applyWindowedPlacement(HWND window, HWND insertAfter);
bool ChangeDisplayMode(int32_t width, int32_t height, DWORD flags);
int32_t SwitchScreenMode(int32_t mode, HWND window);
void ShowMenuBar(bool show, HWND window);
