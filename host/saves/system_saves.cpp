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

// Reads a whole system file, decodes it and hands its plain variables to the engine, cut to
// their own length. False, and nothing handed, when the file cannot be read or is refused.
// memory: for "VESKSYS.SAV", what its trailer carries, once the file could be read.
bool loadSystemFile(const char *name, int32_t first, int32_t count, bool withTrailer, TrailerMemory *memory) {
    size_t size = 0;
    OwnedBlock block(readWholeSaveFile(savePath(name).text, withTrailer ? kSystemFileMaximum : kSubFileMaximum, &size));
    if (!block.block) return false;
    SystemImage decoded{};
    if (const LockedBlock locked(block.block); locked.bytes)
        decoded = decodeSystemImage(locked.bytes, size, withTrailer);
    else return false;
    if (memory) *memory = decoded.memory;
    if (decoded.verdict != ImageVerdict::accepted) return false;
    // The engine reads count variables from the start; the frame's leftover bytes go (a failed
    // cut hands the longer block).
    block.resize(decoded.plainSize);
    engine.setExternalVariables(first, count, block.block, 0);
    return true;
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
    TrailerMemory memory{0, 0};
    if (loadSystemFile(kSystemFileName, kSystemFirst, kSystemCount, true, &memory)) result = 2;
    // Replaced under the lock (forgotten when the file cannot be read), so that a write
    // meanwhile (a restart, the teardown) carries either the old difference or the new one,
    // never half of each.
    systemSaveState.loadedTrailer = memory.loadedTrailer;
    systemSaveState.loadedChecksum = memory.loadedChecksum;
    if (result == 2 && loadSystemFile(kSubFileName, kSubFirst, kSubCount, false, nullptr)) result = 0;
    releaseFlag(&systemSaveState.systemSaveLock);
    return makeIntBlock(result);
}
