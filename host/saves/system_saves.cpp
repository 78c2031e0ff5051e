// "VESKSYS.SAV" and "VESKSUB.SAV": the variables that outlive a game, written whenever the host
// leaves a running script and handed back to the engine by host function 0. A file is replaced
// only by values that came from it: once a load in this run read it, found none, or moved an
// unusable one aside.
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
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
// integer, ends the chain; a file that cannot be written does not (it is reported).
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
    writeSaveFile(name, parts, withTrailer ? 3 : 2);
    return Written::done;
}

LoadFinding findingOf(SaveRead outcome) {
    switch (outcome) {
    case SaveRead::read: return LoadFinding::loaded;
    case SaveRead::absent: return LoadFinding::absent;
    case SaveRead::noMemory: return LoadFinding::undecided;
    case SaveRead::unreadable:
    case SaveRead::outOfSize: break;
    }
    return LoadFinding::unusable;
}

// Reads a whole system file, decodes it and hands its plain variables to the engine, cut to
// their own length. What it found comes back; only `loaded` handed anything.
// memory: for "VESKSYS.SAV", what its trailer carries, once the file could be read.
LoadFinding loadSystemFile(const char *name, int32_t first, int32_t count, bool withTrailer, TrailerMemory *memory) {
    SaveFileImage file = readWholeSaveFile(savePath(name).text, withTrailer ? kSystemFileMaximum : kSubFileMaximum);
    OwnedBlock block(file.block);
    if (file.outcome != SaveRead::read) return findingOf(file.outcome);
    SystemImage decoded{};
    if (const LockedBlock locked(block.block); locked.bytes)
        decoded = decodeSystemImage(locked.bytes, file.size, withTrailer);
    else return LoadFinding::undecided;
    if (memory) *memory = decoded.memory;
    if (decoded.verdict != ImageVerdict::accepted) return LoadFinding::unusable;
    // The engine reads count variables from the start; the frame's leftover bytes go (a failed
    // cut hands the longer block).
    block.resize(decoded.plainSize);
    engine.setExternalVariables(first, count, block.block, 0);
    return LoadFinding::loaded;
}

bool present(const char *name) {
    return GetFileAttributesA(savePath(name).text) != INVALID_FILE_ATTRIBUTES;
}

// Moves a file that cannot be used out of the way under the first free set-aside name, so that
// nothing is ever written over it. False, with the reason in *error, when it stays where it is.
bool setAside(const char *name, DWORD *error) {
    const PathText from = savePath(name);
    *error = ERROR_ALREADY_EXISTS; // every name taken
    for (int attempt = 0; attempt < kSetAsideNames; ++attempt) {
        char aside[kFailureNameCapacity];
        if (!setAsideName(name, attempt, aside, sizeof aside)) return false;
        const PathText to = savePath(aside);
        if (!to.text[0]) return false;
        if (MoveFileA(from.text, to.text)) return true;
        *error = GetLastError();
        if (*error != ERROR_ALREADY_EXISTS && *error != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

void settle(SystemFileState &state, DWORD &keptError, LoadFinding finding, const char *name) {
    DWORD error = 0;
    const bool moved = mustSetAside(state, finding) && setAside(name, &error);
    state = stateAfterLoad(state, finding, moved);
    keptError = state == SystemFileState::kept ? error : 0;
}

// A file this run leaves alone misses every write: the player hears that the system data of
// this run is not being kept.
void reportKept(SystemFileState state, const char *name, DWORD error) {
    if (state == SystemFileState::kept) reportSaveFailure(name, error ? error : ERROR_SHARING_VIOLATION);
}
} // namespace

void writeSystemSaves() {
    acquireFlag(&systemSaveState.systemSaveLock);
    reportKept(systemSaveState.systemFile, kSystemFileName, systemSaveState.systemFileError);
    // Before a load of this run decided, the files are not ours to replace.
    if (systemSaveState.systemFile == SystemFileState::ours &&
        writeSystemFile(kSystemFileName, kSystemFirst, kSystemCount, true) == Written::done &&
        systemSaveState.subFile == SystemFileState::ours)
        writeSystemFile(kSubFileName, kSubFirst, kSubCount, false);
    releaseFlag(&systemSaveState.systemSaveLock);
}

HLOCAL __cdecl loadSystemSaves(HLOCAL argument) {
    freeBlock(argument);
    acquireFlag(&systemSaveState.systemSaveLock);
    TrailerMemory memory{0, 0};
    const LoadFinding system = loadSystemFile(kSystemFileName, kSystemFirst, kSystemCount, true, &memory);
    // Replaced under the lock (forgotten when the file cannot be read), so that a write
    // meanwhile (a restart, the teardown) carries either the old difference or the new one,
    // never half of each.
    systemSaveState.loadedTrailer = memory.loadedTrailer;
    systemSaveState.loadedChecksum = memory.loadedChecksum;
    settle(systemSaveState.systemFile, systemSaveState.systemFileError, system, kSystemFileName);
    LoadFinding sub;
    if (system == LoadFinding::loaded) sub = loadSystemFile(kSubFileName, kSubFirst, kSubCount, false, nullptr);
    else sub = subFindingUnloaded(systemSaveState.systemFile, present(kSubFileName));
    settle(systemSaveState.subFile, systemSaveState.subFileError, sub, kSubFileName);
    releaseFlag(&systemSaveState.systemSaveLock);
    if (system != LoadFinding::loaded) return makeIntBlock(kLoadedNothing);
    return makeIntBlock(sub == LoadFinding::loaded ? kLoadedBoth : kLoadedSystemOnly);
}
