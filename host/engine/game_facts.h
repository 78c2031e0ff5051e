// The game's fixed names and its screen's size, shared by several layers and by the save
// manager. Pure: no windows.h.
#pragma once
#include <cstdint>

// The main window's class and the single-instance mutex share this name: while it exists,
// VESK.exe runs (the save manager will not restore then).
inline constexpr char kInstanceName[] = "ZOVA";
// The main window's title; the version box names the game by it too.
inline constexpr char kGameTitle[] = "Zovanna!";
// The file that marks the game's CD-ROM; the start also notes whether the program folder has it.
inline constexpr char kMarkerFileName[] = "VESK04.ID";
// The engine's picture: the display window's client area (the main window's in both modes) and
// the size of its screen snapshot.
inline constexpr int32_t kScreenWidth = 800, kScreenHeight = 600;
// The display mode that full screen asks for, which the full-screen window covers: one screen
// pixel for each of the picture's.
inline constexpr int32_t kFullScreenWidth = kScreenWidth, kFullScreenHeight = kScreenHeight;
