#include "host/functions/host_functions.h"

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

// The engine expects this order.
const Registration kRegistrations[] = {
    {0, loadSystemSaves},    {1, loadPendingSlot},   {2, requestQuit},   {4, ignoreCall},
    {3, mediaDriveQuery},    {5, ignoreCall},        {7, dataPresenceQuery}, {6, ignoreCall},
    {8, screenModeRequest},  {9, colorDepthRequest}, {10, saveToSlot},   {11, slotThumbnailPath},
    {12, slotLabel},         {13, requestSlotLoad},  {14, slotStatus},   {15, nameEntryRequest},
};
} // namespace

void registerHostFunctions() {
    for (const Registration &entry : kRegistrations) engine.registerFunction(entry.function, entry.id);
}

HLOCAL __cdecl requestQuit(HLOCAL argument) {
    freeBlock(argument);
    if (InterlockedExchange(&quitPosted, 1) != 1) PostMessageA(mainWindow, WM_COMMAND, CMD_EXIT, 1);
    return nullptr;
}

HLOCAL __cdecl mediaDriveQuery(HLOCAL argument) {
    freeBlock(argument);
    const int32_t letter = findMediaDrive("VESK04.ID");
    return makeIntBlock(letter == 255 ? -1 : letter);
}

HLOCAL __cdecl ignoreCall(HLOCAL argument) {
    freeBlock(argument);
    return nullptr;
}

HLOCAL __cdecl dataPresenceQuery(HLOCAL argument) {
    const int32_t what = takeInt(argument);
    int32_t answer;
    if (what == 0) {
        answer = wave2Present == 1;
    } else if (what == 1) {
        answer = markerPresent == 1;
    } else {
        answer = InterlockedExchange(&firstQueryPending, 0) == 1;
    }
    return makeIntBlock(answer);
}
