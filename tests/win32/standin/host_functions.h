// Host functions of the test's own, registered with the engine under fixed ids, each showing
// one way of treating the argument and the result.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    ID_PLUS_ONE = 1, // integer + 1; the result made before the argument is released
    ID_ECHO = 2,     // text "got " + the argument's text
    ID_KEEPS = 3,    // keeps the argument (in keptArgument), answers nothing
    ID_RETURNS_ARGUMENT = 4,
    ID_NOTHING = 5,    // releases the argument, answers nothing
    ID_BAD_RESULT = 6, // answers a 2-byte block
    ID_SENDS = 7,      // sets hostInside, sends WM_APP to hostMainWindow, answers its result
    ID_COUNTER = 8,    // counts its calls in hostCalls and answers the count
    ID_RECORDS = 9,    // records the argument block (recordedArgument...)
    ID_SUSPENDS = 10,  // calls OXM_Suspend from the script's thread
    ID_STOPS = 11,     // calls OXM_StopScript from the script's thread
    // Registered by registerStrictTestFunctions only:
    ID_THREADS = 12, // records its integer argument and the calling thread (threadCalls)
    ID_BOX = 13,     // shows a message box with the argument's text as its caption
    ID_BLOCKS = 14,  // sets hostInside, waits for hostRelease (10 s at most)
};

extern HWND hostMainWindow;
extern HANDLE hostInside;
extern volatile LONG hostCalls;
extern HLOCAL keptArgument;
struct RecordedBlock {
    bool present = false;
    bool locked = false;
    bool movable = false;
    std::vector<uint8_t> bytes;
};
extern std::vector<RecordedBlock> recordedArguments;

struct ThreadCall {
    int32_t argument;
    DWORD thread;
};
extern std::vector<ThreadCall> threadCalls;
extern HANDLE hostRelease;

void registerTestFunctions();
void registerStrictTestFunctions();
