/*
 * Puts the host's process-wide state back by calling the reset functions of its parts in turn:
 * engine binding and recorder, seams, then the records of each layer, with the held commands
 * dropped last. State added to a layer has to be covered by one of these calls, or it carries over
 * into the next test run in the same process.
 */
#include "tests/harness/host_process.h"

#include <windows.h>

#include "host/engine/host_log.h"
#include "host/engine/host_text.h"
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/save_path.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/functions/movie.h"
#include "host/root/root.h"
#include "host/saves/saves.h"
#include "host/settings/settings.h"
#include "host/window/commands.h"
#include "host/window/display.h"
#include "host/window/main_window.h"
#include "host/window/name_entry.h"
#include "tests/harness/engine_recorder.h"

void resetHostProcess() {
    engine = EngineBinding{};
    clearRecordedEngineCalls();
    resetSaveSeams();
    saveClock = GetTickCount;
    setCodePageProbe(nullptr);

    resetStartupState();
    resetSaveFolder();
    resetEngineState();
    resetStartProgress();
    resetScriptGate();
    resetSaveFailures();
    resetHostLog();
    resetSettingsState();
    resetSystemSaveState();
    resetSlotSaveState();
    resetCatalogueState();
    resetDisplayState();
    resetMainWindowState();
    resetNameEntryState();
    resetMovieState();
    dropHeldCommands();
}
