// The return to the start of the system script. It sits with the saves because it writes the
// system saves before the old script stops.
#include "host/engine/command_numbers.h"
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/saves/saves.h"

Restart restartScript(int32_t slot) {
    // A script's save that the player agreed to holds the engine while it writes; it is an
    // admitted host call, which the stop waits for below: the restart follows it.
    if (engineState.engineReady != 1 && !hostCallsUnderWay()) return Restart::notReady;
    switch (beginStop()) {
    case StopStart::held: return Restart::held;
    case StopStart::refused: return Restart::refused;
    case StopStart::begun: break;
    }
    // The old script's host calls end first (such a save, and those that would wait for this
    // thread answer at once), so that the engine's stop never waits for a script blocked in one.
    waitForHostCalls();
    if (!claimEngine()) {
        endStop();
        return Restart::notReady;
    }
    writeSystemSaves();
    // Until the new script runs, the engine has nothing newer than what was just written.
    systemSaveState.engineStopping = true;
    engine.stopScript();
    advanceScriptRun();
    endStop();
    // A system save that failed inside the stop is told now that a box may open.
    postSaveFailures();
    // The old script's movie ends with it (the movie module takes the main window's stop
    // command), so that the new run starts with none and is not answered for it.
    SendMessageA(startupState.mainWindow, WM_COMMAND, CMD_MOVIE_STOP, 0);
    registerArchives();
    InterlockedExchange(&slotSaveState.pendingSlot, slot);
    engine.startScript(startupState.scriptName);
    systemSaveState.engineStopping = false;
    releaseEngine();
    return Restart::done;
}
