// The tests' reset of the host: each piece of process state, changed as a test would change it,
// is as a fresh process has it afterwards.
#include "tests/harness/host_process.h"

#include <windows.h>

#include <cstring>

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
#include "host/window/display.h"
#include "host/window/main_window.h"
#include "host/window/name_entry.h"
#include "tests/harness/engine_recorder.h"

namespace {

// This and the functions below are put in place of the host's replaceable calls, so each has the
// exact signature of the one it replaces.
BOOL WINAPI noCodePage(UINT) {
    return FALSE;
}
bool noDocuments(wchar_t (&)[MAX_PATH]) {
    return false;
}
DWORD WINAPI stoppedClock() {
    return 7;
}
// The table tells whether it is still installed by comparing function addresses, not by calling
// it.
BOOL WINAPI refusedMove(LPCSTR, LPCSTR, DWORD) {
    return FALSE;
}
void WINAPI noStop() {}

// One piece of process state: change gives it a value a fresh process does not have, and fresh
// tells whether it is back. Both are plain function pointers, so the lambdas in the table can
// capture nothing.
struct Piece {
    const char *name;
    void (*change)();
    bool (*fresh)();
};

// State added to the host needs a row here to be covered. The value that change sets must differ
// from the fresh one, which is not 0 everywhere: pendingSlot is -1 when fresh, so 3 marks it as
// changed. The code page row calls through the probe, so its fresh state also needs a system that
// has the code page.
const Piece kPieces[] = {
    {"engine", [] { engine.stopScript = noStop; }, [] { return engine.stopScript == nullptr; }},
    {"recorder", [] { recordEngineCall("OXM_StopScript"); }, [] { return recordedEngineCalls().empty(); }},
    {"documents seam", [] { readDocumentsFolder = noDocuments; }, [] { return readDocumentsFolder != noDocuments; }},
    {"move seam", [] { moveFileReplacing = refusedMove; }, [] { return moveFileReplacing == MoveFileExA; }},
    {"save clock", [] { saveClock = stoppedClock; }, [] { return saveClock == GetTickCount; }},
    {"code page probe", [] { setCodePageProbe(noCodePage); }, [] { return textCodePageInstalled(); }},
    {"startup", [] { startupState.appInstance = HINSTANCE(1); }, [] { return startupState.appInstance == nullptr; }},
    {"save folder", [] { strcpy(saveFolder, "C:\\saves\\"); }, [] { return saveFolder[0] == 0; }},
    {"engine state", [] { engineState.mediaDriveLetter = 'E'; },
     [] { return engineState.mediaDriveLetter == kNoDrive; }},
    {"start progress", [] { startProgress.reached = StartStep::scriptStarted; },
     [] { return startProgress.reached == StartStep::none; }},
    {"script gate", [] { advanceScriptRun(); }, [] { return currentScriptRun() == 0; }},
    {"save failures", [] { reportSaveFailure("VESK.ID", ERROR_DISK_FULL); },
     [] { return waitingSaveFailures().count == 0; }},
    {"settings", [] { settingsState.screenMode = 40031; }, [] { return settingsState.screenMode == 0; }},
    {"system saves", [] { systemSaveState.loadedTrailer = 1; }, [] { return systemSaveState.loadedTrailer == 0; }},
    {"slot saves", [] { slotSaveState.pendingSlot = 3; }, [] { return slotSaveState.pendingSlot == -1; }},
    {"catalogue", [] { catalogueState.slotCatalogue.newestManual = 4; },
     [] { return catalogueState.slotCatalogue.newestManual == 0; }},
    {"display", [] { displayState.menuBarShown = true; }, [] { return !displayState.menuBarShown; }},
    {"main window", [] { lastCursorY = 5; }, [] { return lastCursorY == 0; }},
    {"name entry", [] { strcpy(nameEntryState.nickname, "Aki"); }, [] { return nameEntryState.nickname[0] == 0; }},
    {"movie", [] { movieState.moduleOpen = true; }, [] { return !movieState.moduleOpen; }},
};

TEST(ResetHostProcess, PutsEveryPieceBackAsAFreshProcessHasIt) {
    // Starts from a known state, whatever ran earlier in this process.
    resetHostProcess();
    // All pieces are changed before any is checked, so a single reset has to put them all back
    // together.
    for (const Piece &piece : kPieces) piece.change();
    // Proves that each change took hold. Without this a row whose change did nothing would pass
    // the last loop even if the reset missed that piece.
    for (const Piece &piece : kPieces) EXPECT_FALSE(piece.fresh()) << piece.name << " unchanged";
    resetHostProcess();
    for (const Piece &piece : kPieces) EXPECT_TRUE(piece.fresh()) << piece.name;
}

} // namespace
