// Saved games: system saves, slot saves, the slot catalogue and thumbnails (Win32 side).
#pragma once
#include <windows.h>
#include <cstdint>

#include "host/engine/spin_flags.h"

extern SpinFlag systemSaveLock;
extern SpinFlag slotSaveLock;
extern SpinFlag catalogueLock;
extern int32_t pendingSlot;    // -1 for none
extern int32_t lastLoadedSlot; // -1 until the first load

void writeSystemSaves();
void saveSlot(int32_t slot, HWND owner, int32_t engineFlag);
void restartIntoSlot(int32_t slot, bool byPosition);
// table 0: manual slots, 1: automatic slots; called as a pair under catalogueLock.
void scanSlotCatalogue(int32_t table);

HLOCAL __cdecl loadSystemSaves(HLOCAL argument);   // 0
HLOCAL __cdecl loadPendingSlot(HLOCAL argument);   // 1
HLOCAL __cdecl saveToSlot(HLOCAL argument);        // 10
HLOCAL __cdecl slotThumbnailPath(HLOCAL argument); // 11
HLOCAL __cdecl slotLabel(HLOCAL argument);         // 12
HLOCAL __cdecl requestSlotLoad(HLOCAL argument);   // 13
HLOCAL __cdecl slotStatus(HLOCAL argument);        // 14
