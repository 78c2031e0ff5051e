// The one word that decides, in a single step, whether the script may be stopped now: how
// many of the host's modal loops are open (questions, dialogs, a movie's graph being built, on
// either thread), how many host calls that act on the script are under way, and whether a
// stop is under way. Pure: no windows.h; the Win32 layer changes the word by compare-exchange.
#pragma once
#include <cstdint>

inline constexpr uint32_t kGateLoopUnit = 1u;
inline constexpr uint32_t kGateLoopMask = 0xFFFu; // bits 0 to 11
inline constexpr uint32_t kGateCallUnit = 1u << 12;
inline constexpr uint32_t kGateCallMask = 0xFFFFu << 12; // bits 12 to 27
inline constexpr uint32_t kGateStopping = 1u << 28;
inline constexpr uint32_t kGateFinal = 1u << 29; // the teardown's stop, which never ends

struct GateStep {
    bool allowed;
    uint32_t next; // the word after the step; the word unchanged when not allowed
};

uint32_t gateLoops(uint32_t word);
uint32_t gateCalls(uint32_t word);
bool gateStopping(uint32_t word);

// A modal loop opens: refused while a stop is under way (nothing may wait for the window's
// thread then) and when the count is full.
GateStep gateOpenLoop(uint32_t word);
// A loop of the window's thread's own (a menu tracked, a drag of the window) opens: counted
// even during a stop, which some engine's loop may let it into, so that the commands it
// dispatches are held like those in any other loop. Refused only when the count is full.
GateStep gateOpenWindowLoop(uint32_t word);
uint32_t gateCloseLoop(uint32_t word);
// A host call that acts on the script begins: refused while a stop is under way.
GateStep gateAdmitCall(uint32_t word);
uint32_t gateEndCall(uint32_t word);

enum class StopStart {
    begun,   // the caller now owns the stop
    held,    // a modal loop is open: hold the command until it closes
    refused, // a stop is already under way (the teardown): drop the command
};
struct StopStep {
    StopStart result;
    uint32_t next;
};
StopStep gateBeginStop(uint32_t word);
// The teardown's stop begins whatever is open, and stays.
uint32_t gateFinalStop(uint32_t word);
// The stop is over, unless it is the teardown's.
uint32_t gateEndStop(uint32_t word);
