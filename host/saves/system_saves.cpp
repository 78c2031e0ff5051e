// "VESKSYS.SAV" and "VESKSUB.SAV": the variables that outlive a game, written whenever the host
// leaves a running script, after every slot save and at the session's end, and handed back to
// the engine by host function 0. A file is replaced only by values that came from it: once a
// load in this run read it, found none, or moved an unusable one aside. The pairs of the two
// writes before the current one are kept as earlier copies, and a current pair that cannot be
// used gives way to the newest of them that can.
#include "host/engine/host_log.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/engine/value_blocks.h"
#include "host/engine/value_blocks_core.h"
#include "host/saves/save_files.h"
#include "host/saves/saves.h"

#include <cstdlib>
#include <cstring>

SystemSaveState systemSaveState;
SaveClock saveClock = GetTickCount;

namespace {
void forget(HeldVariables &held) {
    free(held.bytes);
    held = HeldVariables{};
}

// Without memory for the copy the file's contents stay unknown, and the next write goes ahead.
void remember(HeldVariables &held, const uint8_t *bytes, size_t size) {
    forget(held);
    held.bytes = static_cast<uint8_t *>(malloc(size ? size : 1));
    if (!held.bytes) return;
    memcpy(held.bytes, bytes, size);
    held.size = size;
    held.known = true;
}
} // namespace

void resetSystemSaveState() {
    forget(systemSaveState.systemHeld);
    forget(systemSaveState.subHeld);
    systemSaveState = SystemSaveState{};
}

namespace {
// The engine's variables of a range, locked for the scope.
struct EngineVariables {
    int32_t stated = 0;
    OwnedBlock owned;
    LockedBlock locked;
    size_t size;

    // ask: false leaves the engine unasked, with no variables.
    EngineVariables(int32_t first, int32_t count, bool ask)
        : owned(ask ? engine.getExternalVariables(first, count, &stated, 0) : nullptr), locked(owned.block),
          size(locked.bytes ? engineBlockLength(owned.block, stated) : 0) {}
    // The host writes only blocks that start with an integer.
    bool accepted() const { return locked.bytes && variableBlockAccepted(locked.bytes, size); }
};

// Anything at the name in the save folder: a file, a folder, a file another program holds.
bool somethingAt(const char *name) {
    return GetFileAttributesA(savePath(name).text) != INVALID_FILE_ATTRIBUTES;
}

// Whether the file is there and holds what the engine gives now, as this run knows it.
bool fileHolds(const char *name, const EngineVariables &now, const HeldVariables &held) {
    const DWORD attributes = GetFileAttributesA(savePath(name).text);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           sameVariables(now.locked.bytes, now.size, held.bytes, held.size, held.known);
}

// A whole file of the pair as it stands on disk, with its last-write time.
struct PairFile {
    OwnedBlock block; // the file's bytes, unlocked; null when it could not be read
    size_t size = 0;
    FILETIME written{};
};

// A hold is waited for waitMs; a file still held then is not read.
void readPairFile(const char *name, size_t maximum, DWORD waitMs, PairFile &out) {
    const PathText path = savePath(name);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.text, GetFileExInfoStandard, &data)) return;
    const SaveFileImage file = readWholeSaveFile(path.text, maximum, waitMs);
    OwnedBlock block(file.block);
    if (file.outcome != SaveRead::read) return;
    out.block.block = block.release();
    out.size = file.size;
    out.written = data.ftLastWriteTime;
}

// Both files of one generation: 0 the current pair, else the earlier copies.
struct StoredPair {
    char systemName[kFailureNameCapacity];
    char subName[kFailureNameCapacity];
    PairFile system, sub;
};

void pairNames(int generation, StoredPair &pair) {
    if (generation == 0) {
        strcpy(pair.systemName, kSystemFileName);
        strcpy(pair.subName, kSubFileName);
        return;
    }
    earlierCopyName(kSystemFileName, generation, pair.systemName, sizeof pair.systemName);
    earlierCopyName(kSubFileName, generation, pair.subName, sizeof pair.subName);
}

void readStoredPair(int generation, DWORD waitMs, StoredPair &pair) {
    pairNames(generation, pair);
    readPairFile(pair.systemName, kSystemFileMaximum, waitMs, pair.system);
    readPairFile(pair.subName, kSubFileMaximum, waitMs, pair.sub);
}

// The pair decoded into blocks of its own, ready for the engine; the stored bytes stay.
struct DecodedPair {
    OwnedBlock system, sub;
    PairJudgement judgement{PairVerdict::systemUnusable, 0, 0, {0, 0}};
};

HLOCAL copyOf(const PairFile &file) {
    OwnedBlock copy(LocalAlloc(LMEM_MOVEABLE, file.size ? file.size : 1));
    if (!copy.block) return nullptr;
    const LockedBlock from(file.block.block), to(copy.block);
    if (!from.bytes || !to.bytes) return nullptr;
    memcpy(to.bytes, from.bytes, file.size);
    return copy.release();
}

void decodePair(const StoredPair &pair, DecodedPair &out) {
    if (!pair.system.block.block || !pair.sub.block.block) return;
    out.system.block = copyOf(pair.system);
    out.sub.block = copyOf(pair.sub);
    if (!out.system.block || !out.sub.block) return;
    const LockedBlock system(out.system.block), sub(out.sub.block);
    if (system.bytes && sub.bytes)
        out.judgement = judgeSystemPair(system.bytes, pair.system.size, sub.bytes, pair.sub.size);
}

bool usable(const StoredPair &pair) {
    DecodedPair decoded;
    decodePair(pair, decoded);
    return decoded.judgement.verdict == PairVerdict::usable;
}

bool sameFile(const PairFile &a, const PairFile &b) {
    if (!a.block.block || !b.block.block || a.size != b.size) return false;
    const LockedBlock x(a.block.block), y(b.block.block);
    return x.bytes && y.bytes && memcmp(x.bytes, y.bytes, a.size) == 0;
}

// A stored file written again under name, keeping its time. report: a failure is told.
bool copyPairFile(const PairFile &file, const char *name, bool report) {
    const LockedBlock bytes(file.block.block);
    if (!bytes.bytes) return false;
    const ByteSpan part{bytes.bytes, file.size};
    if (report) return writeSaveFile(name, &part, 1, &file.written);
    return writeFileReplacing(savePath(name).text, &part, 1, &file.written);
}

void copyPair(const StoredPair &from, int generation, bool report) {
    StoredPair to;
    pairNames(generation, to);
    copyPairFile(from.system, to.systemName, report);
    copyPairFile(from.sub, to.subName, report);
}

// Before the current pair is replaced: it becomes the first earlier copy, and the first copy the
// second. Each generation moves only when it is one write's usable pair, so that a damaged or
// mixed pair never pushes out a good one; every step is a move or a replacing write, and a
// rotation cut short leaves files of two writes, which no load takes for a pair. A failed copy
// is not told: it keeps nothing the player has not still got in the current pair.
void keepEarlierCopies() {
    StoredPair current, first;
    readStoredPair(0, 0, current);
    if (!usable(current)) return;
    readStoredPair(1, 0, first);
    // Already kept: the pair was restored from its copy.
    if (sameFile(current.system, first.system) && sameFile(current.sub, first.sub)) return;
    if (usable(first)) {
        StoredPair second;
        pairNames(2, second);
        const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
        // Once the first file has moved, the current pair is copied whatever the second does, so
        // that at least one copy stays usable.
        if (!MoveFileExA(savePath(first.systemName).text, savePath(second.systemName).text, flags)) return;
        MoveFileExA(savePath(first.subName).text, savePath(second.subName).text, flags);
    }
    copyPair(current, 1, false);
}

// One system file, its plain variables scrambled in place under seed. Whether it was written.
bool writeSystemFile(const char *name, uint8_t *bytes, size_t size, uint32_t seed, bool withTrailer) {
    remember(withTrailer ? systemSaveState.systemHeld : systemSaveState.subHeld, bytes, size);
    uint8_t stored[4], trailer[4];
    storeU32(stored, seed);
    scrambleOnSeed(bytes, size, seed);
    storeU32(trailer, systemTrailer(bytes, size, {systemSaveState.loadedTrailer, systemSaveState.loadedChecksum}));
    const ByteSpan parts[] = {{stored, 4}, {bytes, size}, {trailer, 4}};
    if (writeSaveFile(name, parts, withTrailer ? 3 : 2)) return true;
    forget(withTrailer ? systemSaveState.systemHeld : systemSaveState.subHeld);
    return false;
}

// Both files from the engine's variables; systemSaveLock is held and the first file is ours. A
// block the engine does not deliver, or one that does not start with an integer, ends the write
// (the second file's is asked for only behind a first that can be written); a file that cannot
// be written does not (it is reported).
void writePair() {
    EngineVariables system(kSystemFirst, kSystemCount, true);
    if (!system.accepted()) return;
    const bool subOurs = systemSaveState.subFile == SystemFileState::ours;
    // Asked for only when it may be written.
    EngineVariables sub(kSubFirst, kSubCount, subOurs);
    const bool withSub = subOurs && sub.accepted();
    const bool unchanged = fileHolds(kSystemFileName, system, systemSaveState.systemHeld) &&
                           (!withSub || fileHolds(kSubFileName, sub, systemSaveState.subHeld));
    if (unchanged) return;
    keepEarlierCopies();
    // The second file's seed comes from the first's: the two are one write's pair.
    const uint32_t seed = drawSeed(saveClock());
    writeSystemFile(kSystemFileName, system.locked.bytes, system.size, seed, true);
    if (withSub) writeSystemFile(kSubFileName, sub.locked.bytes, sub.size, pairedSubSeed(seed), false);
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

// A current file read and decoded, not yet handed to the engine.
struct LoadedFile {
    OwnedBlock block; // loaded: the plain variables at its start
    size_t plainSize = 0;
    LoadFinding finding = LoadFinding::undecided;
    const char *why = "";       // unusable: what is wrong with it, for the log
    DWORD error = 0;            // unreadable: the system's reason
    TrailerMemory memory{0, 0}; // "VESKSYS.SAV", once it could be read
};

void readSystemFile(const char *name, bool withTrailer, LoadedFile &out) {
    SaveFileImage file = readWholeSaveFile(savePath(name).text, withTrailer ? kSystemFileMaximum : kSubFileMaximum);
    out.block.block = file.block;
    out.finding = findingOf(file.outcome);
    out.error = file.outcome == SaveRead::unreadable ? file.error : 0;
    out.why = file.outcome == SaveRead::unreadable  ? "it cannot be read"
              : file.outcome == SaveRead::outOfSize ? "it is empty or longer than any save"
                                                    : "";
    if (file.outcome != SaveRead::read) return;
    SystemImage decoded{};
    if (const LockedBlock locked(out.block.block); locked.bytes)
        decoded = decodeSystemImage(locked.bytes, file.size, withTrailer);
    else {
        out.finding = LoadFinding::undecided;
        return;
    }
    out.memory = decoded.memory;
    if (decoded.verdict != ImageVerdict::accepted) {
        out.why = decoded.verdict == ImageVerdict::tooShort  ? "it is shorter than a save"
                  : decoded.verdict == ImageVerdict::tooLong ? "it is longer than any save"
                                                             : "its contents are no variables (damaged)";
        out.finding = LoadFinding::unusable;
        return;
    }
    out.plainSize = decoded.plainSize;
}

// The plain variables handed to the engine, cut to their own length (a failed cut hands the
// longer block), and remembered as what the file holds.
void hand(OwnedBlock &block, size_t plainSize, int32_t first, int32_t count, HeldVariables &held) {
    block.resize(plainSize);
    if (const LockedBlock locked(block.block); locked.bytes) remember(held, locked.bytes, plainSize);
    engine.setExternalVariables(first, count, block.block, 0);
}

// Every file set aside, or left where it is because it could not be: the file, why, and where.
void logSetAside(const char *name, const char *why, DWORD readError, const char *aside, DWORD moveError) {
    LogLine line{};
    logAppend(line, aside ? "system save set aside: " : "system save not set aside: ");
    logAppendSavePath(line, name);
    logAppend(line, aside ? " as " : "");
    if (aside) logAppend(line, aside);
    logAppend(line, "; ");
    logAppend(line, why[0] ? why : "it cannot be used");
    if (readError) {
        logAppend(line, ", ");
        logAppendReason(line, readError);
    }
    if (!aside) {
        logAppend(line, "; the move failed, ");
        logAppendReason(line, moveError);
    }
    logEvent(line);
}

// Moves a file that cannot be used out of the way under the first free set-aside name, so that
// nothing is ever written over it. False, with the reason in *error, when it stays where it is.
// why, readError: what is wrong with it, for the log.
bool setAside(const char *name, DWORD *error, const char *why, DWORD readError) {
    const PathText from = savePath(name);
    *error = ERROR_ALREADY_EXISTS; // every name taken
    for (int attempt = 0; attempt < kSetAsideNames; ++attempt) {
        char aside[kFailureNameCapacity];
        if (!setAsideName(name, attempt, aside, sizeof aside)) break;
        const PathText to = savePath(aside);
        if (!to.text[0]) break;
        if (MoveFileA(from.text, to.text)) {
            logSetAside(name, why, readError, aside, 0);
            return true;
        }
        *error = GetLastError();
        if (*error != ERROR_ALREADY_EXISTS && *error != ERROR_FILE_EXISTS) break;
    }
    logSetAside(name, why, readError, nullptr, *error);
    return false;
}

void settle(SystemFileState &state, DWORD &keptError, const LoadedFile &file, const char *name) {
    const LoadFinding finding = file.finding;
    DWORD error = 0;
    const bool moved = mustSetAside(state, finding) && setAside(name, &error, file.why, file.error);
    state = stateAfterLoad(state, finding, moved);
    keptError = state == SystemFileState::kept ? error : 0;
}

// A file this run leaves alone misses every write: the player hears, once, that the system data
// of this run is not being kept.
void reportKept(SystemFileState state, const char *name, DWORD error) {
    if (state == SystemFileState::kept)
        reportSaveFailure(name, error ? error : ERROR_SHARING_VIOLATION, FailureCause::kept);
}

// The newest earlier pair that is one write's and decodes, or 0 when there is none.
int newestUsableCopy(StoredPair (&pairs)[kEarlierGenerations + 1], DecodedPair (&decoded)[kEarlierGenerations + 1]) {
    for (int generation = 1; generation <= kEarlierGenerations; ++generation) {
        readStoredPair(generation, kBusyFileWaitMs, pairs[generation]);
        decodePair(pairs[generation], decoded[generation]);
        if (decoded[generation].judgement.verdict == PairVerdict::usable) return generation;
    }
    return 0;
}

// The current pair is there but cannot be used (either file). Both current files go aside, the
// newest usable earlier pair goes to the engine and back into place, and the player is told.
// False, with nothing handed, when there is no such pair or a current file cannot be moved.
bool loadEarlierPair(const char *damaged, const LoadedFile &system, const LoadedFile &sub) {
    StoredPair pairs[kEarlierGenerations + 1];
    DecodedPair decoded[kEarlierGenerations + 1];
    const int generation = newestUsableCopy(pairs, decoded);
    if (generation == 0) return false;
    // Aside whole, a good file of the pair included: it is kept, not lost. The second file first:
    // when the first then cannot be moved, the load goes on as without copies and finds it
    // where it was.
    for (const char *name : {kSubFileName, kSystemFileName}) {
        if (!somethingAt(name)) continue;
        DWORD error = 0;
        const LoadedFile &file = strcmp(name, kSubFileName) == 0 ? sub : system;
        const bool bad = strcmp(name, damaged) == 0;
        if (!setAside(name, &error, bad ? file.why : "the other file of a damaged pair", bad ? file.error : 0))
            return false;
    }
    DecodedPair &pair = decoded[generation];
    systemSaveState.loadedTrailer = pair.judgement.memory.loadedTrailer;
    systemSaveState.loadedChecksum = pair.judgement.memory.loadedChecksum;
    // In place before anything else, so that an end without the exit still finds them.
    copyPair(pairs[generation], 0, true);
    hand(pair.system, pair.judgement.systemPlainSize, kSystemFirst, kSystemCount, systemSaveState.systemHeld);
    hand(pair.sub, pair.judgement.subPlainSize, kSubFirst, kSubCount, systemSaveState.subHeld);
    systemSaveState.systemFile = systemSaveState.subFile = SystemFileState::ours;
    systemSaveState.systemFileError = systemSaveState.subFileError = 0;
    reportRestoredSave(damaged, pairs[generation].system.written);
    LogLine line{};
    logAppend(line, "system saves restored: ");
    logAppend(line, pairs[generation].systemName);
    logAppend(line, " and ");
    logAppend(line, pairs[generation].subName);
    logAppend(line, " in place of the unusable ");
    logAppend(line, damaged);
    logEvent(line);
    return true;
}
} // namespace

void writeSystemSaves() {
    acquireFlag(&systemSaveState.systemSaveLock);
    reportKept(systemSaveState.systemFile, kSystemFileName, systemSaveState.systemFileError);
    // Before a load of this run decided, the files are not ours to replace.
    if (systemSaveState.systemFile == SystemFileState::ours) writePair();
    releaseFlag(&systemSaveState.systemSaveLock);
}

void storeLastingProgress() {
    if (systemSaveState.engineStopping) return;
    writeSystemSaves();
}

HLOCAL __cdecl loadSystemSaves(HLOCAL argument) {
    freeBlock(argument);
    acquireFlag(&systemSaveState.systemSaveLock);
    LoadedFile system, sub;
    readSystemFile(kSystemFileName, true, system);
    if (system.finding == LoadFinding::loaded) readSystemFile(kSubFileName, false, sub);
    // Replaced under the lock (forgotten when the file cannot be read), so that a write
    // meanwhile (a restart, the teardown) carries either the old difference or the new one,
    // never half of each.
    systemSaveState.loadedTrailer = system.memory.loadedTrailer;
    systemSaveState.loadedChecksum = system.memory.loadedChecksum;
    // A pair that is there but cannot be used gives way to an earlier one, on the first load that
    // decides about it; a missing "VESKSYS.SAV" is never brought back (the player may have
    // deleted it to start afresh).
    const bool undecided =
        systemSaveState.systemFile != SystemFileState::ours && systemSaveState.subFile != SystemFileState::ours;
    const char *damaged = system.finding == LoadFinding::unusable ? kSystemFileName
                          : system.finding == LoadFinding::loaded && sub.finding == LoadFinding::unusable ? kSubFileName
                                                                                                          : nullptr;
    if (undecided && damaged && loadEarlierPair(damaged, system, sub)) {
        releaseFlag(&systemSaveState.systemSaveLock);
        return makeIntBlock(kLoadedBoth);
    }
    // A fallback that could not move the first file may have moved the second already.
    if (sub.finding == LoadFinding::unusable && !somethingAt(kSubFileName)) sub.finding = LoadFinding::absent;
    if (system.finding == LoadFinding::loaded)
        hand(system.block, system.plainSize, kSystemFirst, kSystemCount, systemSaveState.systemHeld);
    settle(systemSaveState.systemFile, systemSaveState.systemFileError, system, kSystemFileName);
    if (system.finding != LoadFinding::loaded) {
        sub.finding = subFindingUnloaded(systemSaveState.systemFile, somethingAt(kSubFileName));
        sub.why = "the VESKSYS.SAV of its pair was not loaded";
    } else if (sub.finding == LoadFinding::loaded)
        hand(sub.block, sub.plainSize, kSubFirst, kSubCount, systemSaveState.subHeld);
    settle(systemSaveState.subFile, systemSaveState.subFileError, sub, kSubFileName);
    releaseFlag(&systemSaveState.systemSaveLock);
    if (system.finding != LoadFinding::loaded) return makeIntBlock(kLoadedNothing);
    return makeIntBlock(sub.finding == LoadFinding::loaded ? kLoadedBoth : kLoadedSystemOnly);
}
