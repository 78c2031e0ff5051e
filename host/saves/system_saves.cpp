// "VESKSYS.SAV" and "VESKSUB.SAV": the variables that outlive a game, written whenever the host
// leaves a running script and handed back to the engine by host function 0.
#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/engine/value_blocks.h"
#include "host/engine/value_layout.h"
#include "host/saves/save_files.h"
#include "host/saves/saves.h"

#include <mmsystem.h>

SpinFlag systemSaveLock;
uint32_t loadedTrailer;
uint32_t loadedChecksum;

namespace {
enum class Written { done, chainEnds };

// One system file from the engine's variables of the range; the trailer only for
// "VESKSYS.SAV". A block the engine does not deliver, or one that does not start with an
// integer, ends the chain; a file that cannot be written does not.
Written writeSystemFile(const char *name, int32_t first, int32_t count, bool withTrailer) {
    int32_t stated = 0;
    HLOCAL block = engine.getExternalVariables(first, count, &stated, 0);
    if (!block) return Written::chainEnds;
    auto *bytes = static_cast<uint8_t *>(LocalLock(block));
    const size_t size = bytes ? engineBlockLength(block, stated) : 0;
    if (!bytes || !variableBlockAccepted(bytes, size)) {
        if (bytes) LocalUnlock(block);
        LocalFree(block);
        return Written::chainEnds;
    }
    uint8_t seed[4], trailer[4];
    storeU32(seed, SaveScrambler::scramble(bytes, size, timeGetTime()));
    storeU32(trailer, systemTrailer(bytes, size, {loadedTrailer, loadedChecksum}));
    const ByteSpan parts[] = {{seed, 4}, {bytes, size}, {trailer, 4}};
    writeFileReplacing(savePath(name).text, parts, withTrailer ? 3 : 2);
    LocalUnlock(block);
    LocalFree(block);
    return Written::done;
}

// Unscrambles a whole file read into block and hands its plain variables to the engine, cut to
// their own length; frees the block on every path. frame: the bytes of the file around the
// variables (the seed, and the trailer of "VESKSYS.SAV"). False, and nothing handed, when the
// first plain byte is not an integer's kind.
bool handToEngine(HLOCAL block, size_t size, size_t frame, int32_t first, int32_t count) {
    bool accepted = false;
    const size_t plain = size - frame;
    if (auto *bytes = static_cast<uint8_t *>(LocalLock(block))) {
        SaveScrambler::unscramble(bytes, size - (frame - 4));
        accepted = variableBlockAccepted(bytes, plain);
        LocalUnlock(block);
    }
    if (accepted) {
        // The engine reads count variables from the start; the frame's leftover bytes go.
        if (HLOCAL cut = LocalReAlloc(block, plain, LMEM_MOVEABLE)) block = cut;
        engine.setExternalVariables(first, count, block, 0);
    }
    LocalFree(block);
    return accepted;
}
} // namespace

void writeSystemSaves() {
    acquireFlag(&systemSaveLock);
    if (writeSystemFile(kSystemFileName, kSystemFirst, kSystemCount, true) == Written::done)
        writeSystemFile(kSubFileName, kSubFirst, kSubCount, false);
    releaseFlag(&systemSaveLock);
}

HLOCAL __cdecl loadSystemSaves(HLOCAL argument) {
    freeBlock(argument);
    int32_t result = 3;
    loadedTrailer = 0;
    loadedChecksum = 0;
    acquireFlag(&systemSaveLock);
    size_t size = 0;
    if (HLOCAL system = readWholeSaveFile(savePath(kSystemFileName).text, kSystemFileMinimum, kSystemFileMaximum, &size)) {
        if (const auto *bytes = static_cast<const uint8_t *>(LocalLock(system))) {
            const TrailerMemory memory = readTrailer(bytes, size);
            loadedTrailer = memory.loadedTrailer;
            loadedChecksum = memory.loadedChecksum;
            LocalUnlock(system);
            // Seed in front, trailer behind: 8 bytes of frame.
            if (handToEngine(system, size, 8, kSystemFirst, kSystemCount)) result = 2;
        } else {
            LocalFree(system);
        }
    }
    if (result == 2) {
        if (HLOCAL sub = readWholeSaveFile(savePath(kSubFileName).text, kSubFileMinimum, kSubFileMaximum, &size)) {
            if (handToEngine(sub, size, 4, kSubFirst, kSubCount)) result = 0;
        }
    }
    releaseFlag(&systemSaveLock);
    return makeIntBlock(result);
}
