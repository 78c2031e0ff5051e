// Movies in a child window over the engine's display, through a DirectShow filter graph.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/command_numbers.h"
#include "host/functions/movie_core.h"


// Window's thread unless a field says otherwise.
struct MovieState {
    // The request last accepted by the play host function (engine's thread, which then sends
    // the play command and waits); the default rectangle replaces its place and size when a
    // movie starts.
    MovieRequest movieRequest;
    // The hidden child of the main window in which movies show; null if it could not be made.
    HWND movieWindow;
    // A graph has been built, shown and started, and stopMovie has not run since; read by the
    // poll host function.
    volatile LONG movieActive;
    // Set when a movie starts, cleared when its completion event is taken (host function 130,
    // engine's thread); written only under the graph's event lock.
    volatile LONG moviePlaying;
    HWND moduleMainWindow;
    HINSTANCE moduleInstance;
    HWND moduleEngineWindow;
    // From startMovieModule to shutdownMovieModule; no movie starts outside that span.
    bool moduleOpen;
    // CoInitialize succeeded, so the shutdown owes it a CoUninitialize.
    bool comStarted;
};
extern MovieState movieState;
// As a fresh process has it, for tests.
void resetMovieState();

// Registers the play, stop and poll host functions under the three ids, makes the movie
// window and starts COM. Returns 0.
int32_t startMovieModule(HWND mainWindow, HINSTANCE instance, HWND engineWindow, uint8_t playId, uint8_t stopId,
                         uint8_t pollId);
// Releases a graph that still exists (without stopping it) and ends the use of COM.
void shutdownMovieModule();
// Commands that the main window's dispatcher does not handle itself. Returns 0.
LRESULT handleMovieCommand(HWND window, WPARAM command);

// Plays the file over the engine's display at the stored place and size; the reference
// window's client area is the default rectangle. 0, or -1 when the movie can't be started.
int32_t playMovie(const char *path, HWND referenceWindow);
// 0, or -1 when no movie is active.
int32_t stopMovie();
// Takes the graph's pending events; 1 while the movie plays, else 0.
int32_t pollMovieEvents();

LRESULT CALLBACK MovieWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HLOCAL __cdecl moviePlayRequest(HLOCAL argument); // 128: string request, answers null
HLOCAL __cdecl movieStopRequest(HLOCAL argument); // 129: answers null
HLOCAL __cdecl moviePollRequest(HLOCAL argument); // 130: integer 1 while playing, else 0
