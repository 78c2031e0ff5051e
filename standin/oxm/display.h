// The display: a child window of the host's main window that shows an offscreen 800 x 600
// 24-bit picture, which the script draws on from its own thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;
constexpr int kDisplayStride = kDisplayWidth * 3;
constexpr uint32_t kSnapshotSize = 54 + kDisplayStride * kDisplayHeight;

// The window, null while there is none. Created on the caller's thread.
extern HWND displayWindow;
// Auto-reset events the window sets on a click and on a key; the key's virtual-key code.
extern HANDLE clickEvent;
extern HANDLE keyEvent;
extern volatile LONG lastKey;

bool openDisplay(HINSTANCE module, HWND parent);
void closeDisplay();

void drawFill(int r, int g, int b);
void drawRect(int x, int y, int width, int height, int r, int g, int b);
void drawText(int x, int y, int size, int r, int g, int b, const std::string &text);
// Draws a BMP file at (x, y); false when it cannot be loaded.
bool drawImage(int x, int y, const std::string &path);

// The picture as a BMP file image in a new movable block (kSnapshotSize bytes), or null.
HLOCAL takeSnapshot();
