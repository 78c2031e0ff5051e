#include "host/functions/host_functions.h"

#include "host/engine/game_facts.h"
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/saves/saves.h"
#include "host/settings/settings.h"
#include "host/window/commands.h"
#include "host/window/name_entry.h"

namespace {
struct Registration {
    int32_t id;
    HostFunction function;
};

// The engine expects this order. Those that act on the script answer at once during a stop,
// each with what it answers when nothing is done: nothing loaded, no save, no load asked, the
// name entry cancelled.
const Registration kRegistrations[] = {
    {0, gatedHostCall<loadSystemSaves, kLoadedNothing>},
    {1, gatedHostCall<loadPendingSlot, -1>},
    {2, gatedHostCall<requestQuit, kNoAnswer>},
    {4, ignoreCall},
    {3, mediaDriveQuery},
    {5, ignoreCall},
    {7, dataPresenceQuery},
    {6, ignoreCall},
    {8, screenModeRequest},
    {9, colorDepthRequest},
    {10, gatedHostCall<saveToSlot, 0>},
    {11, slotThumbnailPath},
    {12, slotLabel},
    {13, gatedHostCall<requestSlotLoad, 0>},
    {14, slotStatus},
    {15, gatedHostCall<nameEntryRequest, 0>},
};
} // namespace

void registerHostFunctions() {
    for (const Registration &entry : kRegistrations) engine.registerFunction(entry.function, entry.id);
}

HLOCAL __cdecl requestQuit(HLOCAL argument) {
    freeBlock(argument);
    // A request that could not be posted lets a later one try again.
    if (InterlockedExchange(&engineState.quitPosted, 1) != 1 && !postScriptRequest(UINT(CMD_EXIT), 1))
        InterlockedExchange(&engineState.quitPosted, 0);
    return nullptr;
}

HLOCAL __cdecl mediaDriveQuery(HLOCAL argument) {
    freeBlock(argument);
    const int32_t letter = findMediaDrive(kMarkerFileName);
    return makeIntBlock(letter == kNoDrive ? -1 : letter);
}

HLOCAL __cdecl ignoreCall(HLOCAL argument) {
    freeBlock(argument);
    return nullptr;
}

HLOCAL __cdecl dataPresenceQuery(HLOCAL argument) {
    const int32_t what = takeInt(argument);
    int32_t answer;
    if (what == 0) {
        answer = engineState.wave2Present == 1;
    } else if (what == 1) {
        answer = engineState.markerPresent == 1;
    } else {
        answer = InterlockedExchange(&engineState.firstQueryPending, 0) == 1;
    }
    return makeIntBlock(answer);
}
