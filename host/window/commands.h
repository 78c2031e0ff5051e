// The dispatcher of the main window's commands.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/command_numbers.h"

// Window's thread only, like everything below. Commands that restart, stop or end the script,
// and saves, are held while one of the host's modal loops is open (on either thread) and
// carried out in the order they came once the last one closes; a script's request whose
// script has been stopped since is dropped.
LRESULT DispatchCommand(HWND window, WPARAM command, LPARAM lParam);
// The same for a command that a script run asked for (run: 0 for the player and anyone else).
LRESULT dispatchFrom(HWND window, WPARAM command, LPARAM lParam, uint32_t run);
// What kScriptRequestMessage does: the request it names, from the run that posted it.
void dispatchScriptRequest(HWND window, LPARAM number);
// WM_ACTIVATEAPP: in full screen, the desktop's own mode while another application is active,
// 800 x 600 again on return (held like the screen commands while a modal loop is open).
void activateApplication(HWND window, bool active);
// A close of the main window (WM_CLOSE): lParam 0 asks first, anything else closes at once.
void requestClose(HWND window, LPARAM lParam);
// The close itself, when it may run now; run is the script run that asked, 0 for anyone else.
void closeMainWindow(HWND window, LPARAM lParam, uint32_t run);
// What kReleaseHeldMessage does: the held commands run, as long as no modal loop opens.
void releaseHeldCommands(HWND window);
// At the teardown: nothing held is carried out any more.
void dropHeldCommands();
// The movie module sits above this layer: the root hands in what carries out its commands
// (CommandKind::Movie); until then they do nothing.
using MovieCommandHandler = LRESULT (*)(HWND window, WPARAM command);
void setMovieCommandHandler(MovieCommandHandler handler);
