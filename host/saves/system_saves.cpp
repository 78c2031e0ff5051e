// "VESKSYS.SAV" and "VESKSUB.SAV": the variables that outlive a game, written whenever the host
// leaves a running script and handed back to the engine by host function 0.
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/engine/value_blocks.h"
#include "host/engine/value_blocks_core.h"
#include "host/saves/save_files.h"
#include "host/saves/saves.h"

#include <mmsystem.h>

SystemSaveState systemSaveState;
SaveClock saveClock = timeGetTime;

void resetSystemSaveState() {
    systemSaveState = SystemSaveState{};
}

namespace {
enum class Written { done, chainEnds };

// One system file from the engine's variables of the range; the trailer only for
// "VESKSYS.SAV". A block the engine does not deliver, or one that does not start with an
// integer, ends the chain; a file that cannot be written does not.
Written writeSystemFile(const char *name, int32_t first, int32_t count, bool withTrailer) {
    int32_t stated = 0;
    const OwnedBlock block(engine.getExternalVariables(first, count, &stated, 0));
    if (!block.block) return Written::chainEnds;
    const LockedBlock locked(block.block);
    uint8_t *bytes = locked.bytes;
    const size_t size = bytes ? engineBlockLength(block.block, stated) : 0;
    if (!bytes || !variableBlockAccepted(bytes, size)) return Written::chainEnds;
    uint8_t seed[4], trailer[4];
    storeU32(seed, SaveScrambler::scramble(bytes, size, saveClock()));
    storeU32(trailer, systemTrailer(bytes, size, {systemSaveState.loadedTrailer, systemSaveState.loadedChecksum}));
    const ByteSpan parts[] = {{seed, 4}, {bytes, size}, {trailer, 4}};
    writeFileReplacing(savePath(name).text, parts, withTrailer ? 3 : 2);
    return Written::done;
}

// Unscrambles a whole file read into block and hands its plain variables to the engine, cut to
// their own length; the caller frees the block. frame: the bytes of the file around the
// variables (the seed, and the trailer of "VESKSYS.SAV"). False, and nothing handed, when the
// first plain byte is not an integer's kind.
bool handToEngine(OwnedBlock &block, size_t size, size_t frame, int32_t first, int32_t count) {
    bool accepted = false;
    const size_t plain = size - frame;
    if (const LockedBlock locked(block.block); locked.bytes) {
        SaveScrambler::unscramble(locked.bytes, size - (frame - 4));
        accepted = variableBlockAccepted(locked.bytes, plain);
    }
    if (accepted) {
        // The engine reads count variables from the start; the frame's leftover bytes go (a
        // failed cut hands the longer block).
        block.resize(plain);
        engine.setExternalVariables(first, count, block.block, 0);
    }
    return accepted;
}
} // namespace

void writeSystemSaves() {
    acquireFlag(&systemSaveState.systemSaveLock);
    if (writeSystemFile(kSystemFileName, kSystemFirst, kSystemCount, true) == Written::done)
        writeSystemFile(kSubFileName, kSubFirst, kSubCount, false);
    releaseFlag(&systemSaveState.systemSaveLock);
}

HLOCAL __cdecl loadSystemSaves(HLOCAL argument) {
    freeBlock(argument);
    int32_t result = 3;
    acquireFlag(&systemSaveState.systemSaveLock);
    // Forgotten under the lock, so that a write meanwhile (a restart, the teardown) carries
    // either the old difference or the new one, never half of each.
    systemSaveState.loadedTrailer = 0;
    systemSaveState.loadedChecksum = 0;
    size_t size = 0;
    if (OwnedBlock system(readWholeSaveFile(savePath(kSystemFileName).text, kSystemFileMinimum, kSystemFileMaximum,
                                            &size));
        system.block) {
        bool readable = false;
        if (const LockedBlock locked(system.block); locked.bytes) {
            const TrailerMemory memory = readTrailer(locked.bytes, size);
            systemSaveState.loadedTrailer = memory.loadedTrailer;
            systemSaveState.loadedChecksum = memory.loadedChecksum;
            readable = true;
        }
        // Seed in front, trailer behind: 8 bytes of frame.
        if (readable && handToEngine(system, size, 8, kSystemFirst, kSystemCount)) result = 2;
    }
    if (result == 2) {
        OwnedBlock sub(readWholeSaveFile(savePath(kSubFileName).text, kSubFileMinimum, kSubFileMaximum, &size));
        if (sub.block && handToEngine(sub, size, 4, kSubFirst, kSubCount)) result = 0;
    }
    releaseFlag(&systemSaveState.systemSaveLock);
    return makeIntBlock(result);
}
