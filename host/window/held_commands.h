// The commands that the window's thread holds while one of the host's modal loops is open,
// carried out in the order they came once the last loop closes. Pure: no windows.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/engine/fixed_queue.h"
#include "host/window/window_core.h"

struct HeldCommand {
    uint32_t command; // the whole wParam, or kHeldClose for a close of the main window
    int32_t lParam;   // for a close: non-zero when it asks nothing (any more)
    uint32_t run;     // the script run that asked for it; 0 for the player and anyone else
};

// No command has the numbers 0 and 1.
inline constexpr uint32_t kHeldClose = 0;
// The return to full screen when the game is active again after another application.
inline constexpr uint32_t kHeldReturnToFullScreen = 1;
inline constexpr size_t kHeldCapacity = 32;
using HeldCommands = FixedQueue<HeldCommand, kHeldCapacity>;

// Commands that restart, stop or end the script, saves (a save inside another one's question
// would wait for itself) and screen switches (a switch inside a box's loop loses the topmost
// place when the box closes): they never run inside a modal loop.
bool heldWhileModal(CommandKind kind);

// A request of a script run that has been stopped since it asked is dropped, held or not.
bool requestStale(uint32_t run, uint32_t currentRun);
