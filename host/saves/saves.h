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

extern SpinFlag systemSaveLock;
extern SpinFlag slotSaveLock;
extern SpinFlag catalogueLock;
extern int32_t pendingSlot;    // -1 for none
extern int32_t lastLoadedSlot; // -1 until the first load

// The catalogue of the slot files, rebuilt by scanSlotCatalogue; read under catalogueLock.
extern SlotCatalogue slotCatalogue;
// What the last load of "VESKSYS.SAV" read and computed; its difference goes into every write.
extern uint32_t loadedTrailer;
extern uint32_t loadedChecksum;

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

void writeSystemSaves();
void saveSlot(int32_t slot, HWND owner, int32_t engineFlag);
// What restartScript answered; notReady also when the slot holds no save.
Restart restartIntoSlot(int32_t slot, bool byPosition);
// table 0: manual slots, 1: automatic slots; called as a pair under catalogueLock.
void scanSlotCatalogue(int32_t table);
// Posted to the main window after a script's save changed the catalogue: the window's thread
// relabels the slots' menu items (the player may be tracking the menu meanwhile).
inline constexpr UINT kRelabelSlotsMessage = WM_APP + 2;
// The screen picture of a save; 0 when written, -1 when not.
int32_t writeThumbnail(int32_t engineFlag, const char *name);

HLOCAL __cdecl loadSystemSaves(HLOCAL argument);   // 0
HLOCAL __cdecl loadPendingSlot(HLOCAL argument);   // 1
HLOCAL __cdecl saveToSlot(HLOCAL argument);        // 10
HLOCAL __cdecl slotThumbnailPath(HLOCAL argument); // 11
HLOCAL __cdecl slotLabel(HLOCAL argument);         // 12
HLOCAL __cdecl requestSlotLoad(HLOCAL argument);   // 13
HLOCAL __cdecl slotStatus(HLOCAL argument);        // 14
