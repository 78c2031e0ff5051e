// What keeps a stop of the script apart from everything that could wait for the window's
// thread meanwhile. Only the window's thread stops the script (a restart, the teardown), and
// the engine may handle no message while it stops it. So:
// - a stop never begins while one of the host's modal loops is open (a question or the
//   version box, the name entry, a movie's graph being built), on either thread: the command
//   that would stop the script is held and carried out once the last loop closes;
// - host calls that act on the script (they send to the window's thread, ask the player, or
//   touch the engine's variables) are counted; a stop waits until those under way are over,
//   handling what they send meanwhile, and while it lasts new ones answer at once.
// Every function may be called on any thread unless it says otherwise.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/oxm_api.h"
#include "host/engine/request_log.h"
#include "host/engine/script_gate_core.h"
#include "host/engine/value_blocks.h"

// Posted to the main window when commands are held and the last modal loop has closed.
inline constexpr UINT kReleaseHeldMessage = WM_APP + 1;
// A script's request, posted to the main window by postScriptRequest.
inline constexpr UINT kScriptRequestMessage = WM_APP + 4;

// A modal loop of the host's opens: false while a stop is under way (the caller then does
// without it, as if the player had cancelled).
bool enterModalLoop();
void leaveModalLoop();
bool modalLoopOpen();
// A loop of the window's thread's own opens (a menu tracked, the window dragged): counted even
// during a stop, closed with leaveModalLoop. False only when the count is full. Window's thread.
bool enterWindowLoop();
// A dialog of the host's is ending on the window's thread. When it was opened inside another
// dialog's loop whose end the player decided meanwhile, that loop takes the next posted message
// without handling it: a message of no meaning is posted for it at once, ahead of whatever
// another program posts once this dialog is gone.
void wakeOuterLoop();
// The window is being dragged or sized (its move loop, WM_ENTERSIZEMOVE to WM_EXITSIZEMOVE).
// Set and cleared by the window's thread, read by any.
void noteDragLoop(bool open);
bool dragLoopOpen();
// Waits until no drag is under way or a stop has begun, handling what is sent to this thread
// meanwhile. Not on the window's thread (it returns at once there).
void waitForDrop();
// A message box as a host-owned modal loop; 0 when it could not be shown during a stop.
int hostMessageBox(HWND owner, const char *text, const char *caption, UINT style);
// The same, and onAnswer(answer, context) runs before the loop closes, so that a command held
// while the box was open cannot come between the answer and what it decides (a save the player
// agreed to claims the engine there, before a held restart could). 0 when the box could not be
// shown during a stop, and onAnswer does not run.
int hostMessageBoxThen(HWND owner, const char *text, const char *caption, UINT style,
                       void (*onAnswer)(int answer, void *context), void *context);

// Scripts' screen requests (host function 8) on their way to the window's thread: counted up
// when one is posted, down once the window's thread has carried it out (its switch complete) or
// dropped it. While any is counted, host calls behind the gate wait before they are admitted.
void screenRequestPosted();
void screenRequestHandled();
bool screenRequestsOnTheirWay();
// Display switches that no script asked for (the menu's item, a maximise or minimise, the return
// from another application), counted by the window's thread from the moment it takes one until
// the switch is complete or dropped: host calls behind the gate wait for them too, since the
// display change lets in what other threads send, and a name entry or movie sent meanwhile would
// run inside the half-done switch.
void displaySwitchTaken();
void displaySwitchDone();

// A host call that acts on the script begins; false during a stop: answer at once without
// touching anything.
bool admitHostCall();
void endHostCall();
// Whether admitted host calls are under way (a script's save among them may hold the engine).
bool hostCallsUnderWay();

// Window's thread only.
StopStart beginStop();
void beginFinalStop();
void endStop();
// Handles the messages other threads send to this thread until no admitted host call is
// left (inside a stop, so that none can begin meanwhile).
void waitForHostCalls();
bool stopUnderWay();
// The teardown's stop (or a failed start's) has begun: nothing waits for an end any more.
bool finalStopBegun();

// The window's thread tells the gate that it holds commands (or holds none any more), so that
// the last modal loop to close, on whichever thread, posts kReleaseHeldMessage.
void noteCommandsHeld();
void noteCommandsReleased();
// Whether the window's thread holds commands that wait for the last modal loop to close (a
// player's close among them): what others posted must not keep them waiting.
bool commandsAreHeld();

// Script runs, counted by the window's thread from 1 at every start of the script; 0 before
// the first.
uint32_t currentScriptRun();
void advanceScriptRun();
// Host functions post their commands to the main window through this, as kScriptRequestMessage
// with a number of the request's own, so that the window's thread can tell which run asked.
// False when it could not be posted.
bool postScriptRequest(UINT command, LPARAM lParam);
// The request that a kScriptRequestMessage carries (its lParam); false for one that no host
// function posted.
bool takeScriptRequest(LPARAM number, PostedRequest *out);

// Back to the state of a fresh process, for tests.
void resetScriptGate();

inline constexpr int32_t kNoAnswer = INT32_MIN;

// A host function that acts on the script (it sends to the window's thread, asks the player,
// posts a restart or touches the engine's variables), behind the gate: during a stop it
// releases its argument and answers at once with Refused (an integer block, or no block for
// kNoAnswer), and a stop waits for the calls under way.
template <HostFunction Function, int32_t Refused> HLOCAL __cdecl gatedHostCall(HLOCAL argument) {
    if (!admitHostCall()) {
        freeBlock(argument);
        return Refused == kNoAnswer ? nullptr : makeIntBlock(Refused);
    }
    HLOCAL answer = Function(argument);
    endHostCall();
    return answer;
}
