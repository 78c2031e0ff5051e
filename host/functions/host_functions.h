// The numbered functions that scripts call, and the small ones that no other subsystem owns.
// Every host function owns its argument block and releases it on every path.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"

// Registers ids 0 to 15 with the engine, in the order the engine expects them.
void registerHostFunctions();
// The ids the movie module registers for its three host functions (play, stop, poll).
inline constexpr uint8_t kMoviePlayId = 128, kMovieStopId = 129, kMoviePollId = 130;

HLOCAL __cdecl requestQuit(HLOCAL argument);       // 2
HLOCAL __cdecl mediaDriveQuery(HLOCAL argument);   // 3
HLOCAL __cdecl ignoreCall(HLOCAL argument);        // 4, 5, 6
HLOCAL __cdecl dataPresenceQuery(HLOCAL argument); // 7
