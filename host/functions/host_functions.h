// The numbered functions that scripts call, and the small ones that no other subsystem owns.
// Every host function owns its argument block and releases it on every path.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
#include "host/engine/value_blocks.h"

// Registers ids 0 to 15 with the engine, in the order the engine expects them.
void registerHostFunctions();

HLOCAL __cdecl requestQuit(HLOCAL argument);       // 2
HLOCAL __cdecl mediaDriveQuery(HLOCAL argument);   // 3
HLOCAL __cdecl ignoreCall(HLOCAL argument);        // 4, 5, 6
HLOCAL __cdecl dataPresenceQuery(HLOCAL argument); // 7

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
