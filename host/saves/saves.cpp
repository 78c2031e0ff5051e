// PLACEHOLDER until the saves subsystem lands.
#include "host/saves/saves.h"
#include "host/engine/value_blocks.h"
SpinFlag systemSaveLock, slotSaveLock, catalogueLock;
// -1 means no slot, because 0 is itself a manual slot.
int32_t pendingSlot = -1, lastLoadedSlot = -1;
void writeSystemSaves() {}
void saveSlot(int32_t, HWND, int32_t) {}
void restartIntoSlot(int32_t, bool) {}
void scanSlotCatalogue(int32_t) {}
// The argument block is the function's to release, even when its value is not used, so it is freed
// before returning. The null result hands the script no value block.
HLOCAL __cdecl loadSystemSaves(HLOCAL a) { freeBlock(a); return nullptr; }
HLOCAL __cdecl loadPendingSlot(HLOCAL a) { freeBlock(a); return nullptr; }
HLOCAL __cdecl saveToSlot(HLOCAL a) { freeBlock(a); return nullptr; }
HLOCAL __cdecl slotThumbnailPath(HLOCAL a) { freeBlock(a); return nullptr; }
HLOCAL __cdecl slotLabel(HLOCAL a) { freeBlock(a); return nullptr; }
HLOCAL __cdecl requestSlotLoad(HLOCAL a) { freeBlock(a); return nullptr; }
HLOCAL __cdecl slotStatus(HLOCAL a) { freeBlock(a); return nullptr; }
