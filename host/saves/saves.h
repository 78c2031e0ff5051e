// Saved games: system saves, slot saves, the slot catalogue and thumbnails (Win32 side). The
// formats and the pure logic live in the windows.h-free headers included below.
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/lifecycle.h"
#include "host/engine/spin_flags.h"
#include "host/saves/catalogue_core.h"
#include "host/saves/scrambler.h"
#include "host/saves/slot_save_core.h"
#include "host/saves/system_save_core.h"
#include "host/saves/thumbnail_core.h"

// The plain variables a system file holds, as this run last loaded them from it or wrote them
// into it: a write of the same variables is skipped. The run's own copy (malloc).
struct HeldVariables {
    uint8_t *bytes;
    size_t size;
    bool known; // false: not known (never loaded or written, or the last write failed)
};

// The system saves (host/saves/system_saves). No holder of systemSaveLock waits for another
// flag; it is taken alone, except by the session's end, which may come inside a save's question
// (slotSaveLock held).
struct SystemSaveState {
    SpinFlag systemSaveLock; // guards the writes and the loads of both files, on either thread
    // What the last load of "VESKSYS.SAV" read and computed, under systemSaveLock: written by
    // host function 0 (engine's thread), read by every write (restarts, the teardown).
    uint32_t loadedTrailer;
    uint32_t loadedChecksum;
    // Whether this run may replace "VESKSYS.SAV" and "VESKSUB.SAV" (system_save_core.h): set by
    // host function 0, read by every write; under systemSaveLock.
    SystemFileState systemFile;
    SystemFileState subFile;
    // For a file left alone (kept): why, told to the player at every write it misses.
    DWORD systemFileError;
    DWORD subFileError;
    // Under systemSaveLock, on either thread (a slot save's checkpoint writes on the engine's).
    HeldVariables systemHeld;
    HeldVariables subHeld;
    // Window's thread: from a stop's write of the system saves until the new script runs (for
    // good after the teardown's), the engine is being stopped, started or finalised on this
    // thread and has nothing newer: the session's end then asks it nothing.
    bool engineStopping;
};
extern SystemSaveState systemSaveState;
void resetSystemSaveState();

// The slot saves (host/saves/slot_saves).
struct SlotSaveState {
    SpinFlag slotSaveLock = 0; // one slot save at a time, the overwrite question included
    // The slot the restarted script is to load, -1 for none: set by restartScript (window's
    // thread) between the old script's stop and the new one's start, taken by host function 1
    // (engine's thread); interlocked.
    volatile LONG pendingSlot = -1;
    // -1 until the first load: written by host function 1, read by host function 14 (engine's
    // threads); interlocked.
    volatile LONG lastLoadedSlot = -1;
};
extern SlotSaveState slotSaveState;
void resetSlotSaveState();

// The slot catalogue (host/saves/catalogue).
struct CatalogueState {
    // Taken alone or inside slotSaveLock.
    SpinFlag catalogueLock;
    // Rebuilt by scanSlotCatalogue (the start on the window's thread, every slot save on the
    // thread that saves), read by host functions 11 to 14 and the menu's labels; only under
    // catalogueLock.
    SlotCatalogue slotCatalogue;
    // The slot files this program run wrote, in order, which the scans rank above file times:
    // noted by every slot save whose file was written (the window's thread for the menu's
    // saves, the engine's thread for host function 10), read by every scan; only under
    // catalogueLock. Empty at the start, never cleared by a scan or a restart of the script.
    RunWrites runWrites;
};
extern CatalogueState catalogueState;
void resetCatalogueState();

enum class Restart {
    done,     // the system script runs afresh
    notReady, // the engine was not ready (a save or another restart under way): nothing
    held,     // a modal loop is open: the caller holds its command until it closes
    refused,  // the teardown is under way: nothing
};
// Restarts the system script: the system saves written, the old script stopped once its host
// calls are over, the archives registered again, slot (or -1) pending for the new script.
// Window's thread.
Restart restartScript(int32_t slot);

// The clock that seeds every save's scrambling: GetTickCount, milliseconds since the start that
// wrap as timeGetTime's do, taken from kernel32 so that no DLL outside the known ones is loaded.
// A seam for the tests of the file images, which fix it; set only while no save runs.
using SaveClock = DWORD(WINAPI *)();
extern SaveClock saveClock;

// Writes both files from the engine's variables, when this run may replace them and they
// changed; the pair they replace becomes the first earlier copy. Either thread.
void writeSystemSaves();
// Window's thread: what the exit stores, stored before Windows ends the process (the session's
// end, the machine going to sleep). Asks the engine nothing while it is being stopped.
void storeLastingProgress();
// Who asked for a slot save; its number is the engine flag, passed on to the engine unchanged.
enum class SaveOrigin : int32_t { byScript = 0, fromMenu = 1 };
void saveSlot(int32_t slot, HWND owner, SaveOrigin origin);
// What restartScript answered; notReady also when the slot holds no save.
Restart restartIntoSlot(int32_t slot, bool byPosition);
// table 0: manual slots, 1: automatic slots; called as a pair under catalogueState.catalogueLock.
void scanSlotCatalogue(int32_t table);
// Both tables, the manual one first, under catalogueState.catalogueLock, which it takes.
void rescanSlotCatalogue();
// The slot's file was just written by this run: from the next scan on it is the newest save.
// Takes catalogueState.catalogueLock.
void noteSlotWritten(int32_t slot);
// What the slot's file is now: missing, held by another program, short, with a header, or no
// file at all (a folder or a link to one at its name).
SlotProbe probeSlotFile(int32_t slot);
// Posted to the main window after a script's save changed the catalogue: the window's thread
// relabels the slots' menu items (the player may be tracking the menu meanwhile).
inline constexpr UINT kRelabelSlotsMessage = WM_APP + 2;
// The screen picture of a save; 0 when written, -1 when not.
int32_t writeThumbnail(SaveOrigin origin, const char *name);

HLOCAL __cdecl loadSystemSaves(HLOCAL argument);   // 0
HLOCAL __cdecl loadPendingSlot(HLOCAL argument);   // 1
HLOCAL __cdecl saveToSlot(HLOCAL argument);        // 10
HLOCAL __cdecl slotThumbnailPath(HLOCAL argument); // 11
HLOCAL __cdecl slotLabel(HLOCAL argument);         // 12
HLOCAL __cdecl requestSlotLoad(HLOCAL argument);   // 13
HLOCAL __cdecl slotStatus(HLOCAL argument);        // 14
