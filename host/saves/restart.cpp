// The return to the start of the system script. It sits with the saves because it writes the
// system saves before the old script stops.
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/saves/saves.h"

Restart restartScript(int32_t slot) {
    if (engineState.engineReady != 1) return Restart::notReady;
    switch (beginStop()) {
    case StopStart::held: return Restart::held;
    case StopStart::refused: return Restart::refused;
    case StopStart::begun: break;
    }
    if (!claimEngine()) {
        endStop();
        return Restart::notReady;
    }
    // The old script's host calls end first (those that would wait for this thread answer at
    // once), so that the engine's stop never waits for a script blocked in one.
    waitForHostCalls();
    writeSystemSaves();
    engine.stopScript();
    advanceScriptRun();
    endStop();
    registerArchives();
    InterlockedExchange(&slotSaveState.pendingSlot, slot);
    engine.startScript(startupState.scriptName);
    releaseEngine();
    return Restart::done;
}

