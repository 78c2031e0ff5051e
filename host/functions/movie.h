// Movies in a child window over the engine's display, through a DirectShow filter graph.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/command_numbers.h"
#include "host/engine/fixed_queue.h"
#include "host/functions/movie_core.h"

// A play or stop that arrived while another was carried out, waiting for it to return.
struct HeldMovieCommand {
    int32_t command;      // CMD_MOVIE_PLAY or CMD_MOVIE_STOP
    bool hostCall;        // sent by host function 128 or 129, which waits for it
    MovieRequest request; // a host call's play: its request; others play the stored one
    HWND referenceWindow; // for a play: whose client area is the default rectangle
    LONG serial;          // from 1 up, in the order they came
};
inline constexpr size_t kHeldMovieCommands = 32;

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

    // DirectShow's calls dispatch messages, so a play or stop can arrive while another is
    // carried out: it is held and runs when that one returns (window's thread).
    bool commandRunning;
    FixedQueue<HeldMovieCommand, kHeldMovieCommands> heldCommands;
    LONG lastHeld;
    // The serial of the last held command carried out; a host call whose command was held
    // waits until it is (written on the window's thread, read on the engine's).
    volatile LONG lastCarriedOut;
    // shutdownMovieModule ran while a command was carried out: the graph goes when it returns.
    bool shutdownDeferred;
    // One play or stop host call at a time, across the engine's threads: the id of the thread
    // whose call is in flight, or 0.
    volatile LONG callOwner;
    // The request of the play host call in flight and the token it sends with its command
    // (engine's thread, while it owns the call); taken into movieRequest when carried out.
    MovieRequest callRequest;
    volatile LONG callToken;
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
// A play or stop for the movie window's thread, or one held until the running one returns.
// 0 when carried out (or ignored); the held command's serial when held for a host call.
LRESULT runMovieCommand(WPARAM command, LPARAM callToken, HWND referenceWindow);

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
