// Movies in a child window over the engine's display, through a DirectShow filter graph.
#pragma once
#include <windows.h>
#include <cstdint>

inline constexpr int CMD_MOVIE_PLAY = 59000;
inline constexpr int CMD_MOVIE_STOP = 59001;
inline constexpr int CMD_MOVIE_EVENT = 59002;

// Registers the play, stop and poll host functions under the three ids, makes the movie
// window and starts COM. Returns 0.
int32_t startMovieModule(HWND mainWindow, HINSTANCE instance, HWND engineWindow, uint8_t playId, uint8_t stopId,
                         uint8_t pollId);
void shutdownMovieModule();
// Commands that the main window's dispatcher does not handle itself. Returns 0.
LRESULT handleMovieCommand(HWND window, WPARAM command);
