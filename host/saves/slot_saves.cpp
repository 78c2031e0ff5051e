// Slot saves: saving the game into a slot file with its thumbnail, restarting the system
// script into a slot, and host function 1, which hands the slot's variables to the new script.
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/engine/sent_messages.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/saves/save_files.h"
#include "host/saves/saves.h"

#include <cstring>

SlotSaveState slotSaveState;

void resetSlotSaveState() {
    slotSaveState = SlotSaveState{};
}

namespace {
// Like acquireFlag, but the messages other threads send to this thread's windows are handled
// while waiting: the holder may be a script's save asking its question with the main window as
// owner, and that box cannot come up until the owner's thread answers it.
void takeSlotSaveLock() {
    waitHandlingSent([] { return InterlockedExchange(&slotSaveState.slotSaveLock, 1) == 0; });
}

// Asked of the file as it is now, not of the last scan: another program may have held it then,
// or put a save there since.
bool manualSlotInUse(int32_t slot) {
    return probeHoldsSave(probeSlotFile(slot));
}

// The player's OK claims the engine while the question is still open: a restart held
// meanwhile (the title, a load, a close) then runs after this save, not instead of it.
void claimIfAgreed(int answer, void *claimed) {
    *static_cast<bool *>(claimed) = answer == IDOK && claimEngine();
}

// What became of a slot save.
enum class SaveOutcome {
    skipped,       // no save is made into this slot now; nothing was asked
    declined,      // the player kept the slot's save
    lostToRestart, // agreed, but a restart took the engine first: it is not this save's
    saved,         // the engine was claimed and suspended, and the slot written
    failed,        // claimed and suspended, but the engine gave no variables or the file was
                   // not written
};

// The slot file, its thumbnail and the rescan; the engine is suspended. Nothing at all when
// the engine gives no variables; a file that cannot be written is reported. Whether the slot
// file was written.
bool writeSlot(int32_t slot, SaveOrigin origin) {
    int32_t stated = 0;
    const OwnedBlock block(engine.getExternalVariables(kSlotFirst, kSlotCount, &stated, int32_t(origin)));
    if (!block.block) return false;
    char name[16];
    slotFileName(slot, name, sizeof name);
    bool written = false;
    if (const LockedBlock locked(block.block); locked.bytes) {
        const size_t size = engineBlockLength(block.block, stated);
        uint8_t header[kSlotHeaderSize];
        makeSlotHeader(drawSeed(saveClock()), locked.bytes, size, header);
        applySlotStream(header, locked.bytes, size);
        const ByteSpan parts[] = {{header, sizeof header}, {locked.bytes, size}};
        written = writeSaveFile(name, parts, 2);
    }

    // The picture follows its slot file: a failed save keeps the picture of the game it kept.
    if (written) {
        char picture[kThumbnailNameCapacity];
        thumbnailFileName(slot, picture);
        writeThumbnail(origin, picture);
        // Newer than any other, whatever time the file system gave it; a save that failed
        // leaves the slot where it stood.
        noteSlotWritten(slot);
    }

    rescanSlotCatalogue();
    return written;
}

// Decides, asks where the slot holds a save, claims the engine and writes; slotSaveLock is
// held.
SaveOutcome saveUnderLock(int32_t slot, HWND owner, SaveOrigin origin) {
    switch (saveDecision(slot, isManualSlot(slot) && manualSlotInUse(slot), stopUnderWay())) {
    case SaveStep::Skip: return SaveOutcome::skipped;
    case SaveStep::Save:
        if (!claimEngine()) return SaveOutcome::lostToRestart;
        break;
    case SaveStep::Ask: {
        // The question is asked while the engine still runs, as a modal loop of the host's: no
        // restart runs while the player is asked.
        bool claimed = false;
        if (hostMessageBoxThen(owner, "上書きしてよろしいですか？", "確認", MB_OKCANCEL | MB_ICONQUESTION,
                               claimIfAgreed, &claimed) != IDOK)
            return SaveOutcome::declined;
        if (!claimed) return SaveOutcome::lostToRestart;
        break;
    }
    }
    engine.suspend();
    return writeSlot(slot, origin) ? SaveOutcome::saved : SaveOutcome::failed;
}
} // namespace

void saveSlot(int32_t slot, HWND owner, SaveOrigin origin) {
    if (engineState.engineReady == 0) return;
    takeSlotSaveLock();
    const SaveOutcome outcome = saveUnderLock(slot, owner, origin);
    releaseFlag(&slotSaveState.slotSaveLock);
    switch (outcome) {
    case SaveOutcome::skipped:
    case SaveOutcome::declined: engine.resume(); break;
    case SaveOutcome::saved:
        // The checkpoint: what lasts is stored with every save that was written, from the same
        // suspended engine, so that an end without the exit loses at most what came after it.
        writeSystemSaves();
        engine.resume();
        releaseEngine();
        break;
    case SaveOutcome::failed:
        engine.resume();
        releaseEngine();
        break;
    case SaveOutcome::lostToRestart:
        // The engine belongs to the restart: neither resumed nor given back here.
        break;
    }
}

Restart restartIntoSlot(int32_t slot, bool byPosition) {
    // As restartScript: a script's save in progress is waited for, not a reason to drop the load.
    if (engineState.engineReady == 0 && !hostCallsUnderWay()) return Restart::notReady;
    acquireFlag(&catalogueState.catalogueLock);
    const int32_t target = restartTargetSlot(slot, byPosition, catalogueState.slotCatalogue);
    releaseFlag(&catalogueState.catalogueLock);
    // A slot without a save is ignored silently.
    if (target < 0) return Restart::notReady;
    return restartScript(target);
}

HLOCAL __cdecl loadPendingSlot(HLOCAL argument) {
    freeBlock(argument);
    // Taken whatever follows: a slot that cannot be loaded is not tried again.
    const int32_t slot = int32_t(InterlockedExchange(&slotSaveState.pendingSlot, -1));
    if (slot == -1) return makeIntBlock(-1);

    char name[16];
    slotFileName(slot, name, sizeof name);
    const SaveFileImage file = readWholeSaveFile(savePath(name).text, kSlotFileMaximum);
    OwnedBlock block(file.block);
    if (file.outcome != SaveRead::read) return makeIntBlock(-1);
    size_t size = file.size;
    {
        const LockedBlock locked(block.block);
        if (!locked.bytes) return makeIntBlock(-1);
        const SlotImage decoded = decodeSlotImage(locked.bytes, size);
        if (decoded.verdict != ImageVerdict::accepted) return makeIntBlock(-1);
        memmove(locked.bytes, locked.bytes + kSlotHeaderSize, decoded.blockSize);
        size = decoded.blockSize;
    }
    // The engine reads its variables from the start; the header's leftover bytes go (a failed
    // cut hands the longer block).
    block.resize(size);
    // The host frees a block it hands to the engine, after the call.
    engine.setExternalVariables(kSlotFirst, kSlotCount, block.block, 0);
    InterlockedExchange(&slotSaveState.lastLoadedSlot, slot);
    return makeIntBlock(0);
}

HLOCAL __cdecl saveToSlot(HLOCAL argument) {
    const int32_t n = takeInt(argument);
    acquireFlag(&catalogueState.catalogueLock);
    const int32_t slot = saveTargetSlot(n, catalogueState.slotCatalogue);
    releaseFlag(&catalogueState.catalogueLock);
    if (slot < 0) return makeIntBlock(-1);
    saveSlot(slot, startupState.mainWindow, SaveOrigin::byScript);
    // The menu is the window's thread's.
    PostMessageA(startupState.mainWindow, kRelabelSlotsMessage, 0, 0);
    return makeIntBlock(0);
}
