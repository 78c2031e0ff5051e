/*
 * Holds the host's shared engine state and the steps that prepare the engine: finding the CD-ROM
 * drive, passing it on and registering the archives. These call through the engine record, which
 * must be bound first.
 */
#include "host/engine/lifecycle.h"

#include <cstdio>

#include "host/engine/oxm_api.h"
#include "host/engine/paths.h"
#include "host/engine/scoped.h"

EngineState engineState;

void resetEngineState() {
    engineState = EngineState{};
}

void giveMediaDrive() {
    if (engineState.mediaDriveLetter == kNoDrive) return;
    if (!engineState.wave2Present) {
        char path[16];
        snprintf(path, sizeof path, "%c:\\DATA\\", char(engineState.mediaDriveLetter));
        engine.setSearchPath(path);
    }
    engine.setCdromDrive(uint32_t(engineState.mediaDriveLetter));
}

// Swaps 1 for 0 atomically, so of several callers just one gets true; the next claim succeeds only
// after releaseEngine.
bool claimEngine() {
    return InterlockedCompareExchange(&engineState.engineReady, 0, 1) == 1;
}

void releaseEngine() {
    InterlockedExchange(&engineState.engineReady, 1);
}

void registerArchives() {
    char name[16];
    // Registers DATA9.OXK down to DATA0.OXK, then DATA.OXK.
    for (int n = 9; n >= 0; --n) {
        snprintf(name, sizeof name, "DATA%d.OXK", n);
        engine.registerArchive(name);
    }
    engine.registerArchive("DATA.OXK");
}

// Tests by opening, so a folder, or a file that another program has open for writing, counts as
// absent.
int32_t fileExists(const char *path) {
    const OwnedHandle file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() ? 1 : 0;
}

int32_t findMediaDrive(const char *marker) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char root[4] = {letter, ':', '\\', 0};
        if (GetDriveTypeA(root) != DRIVE_CDROM) continue;
        char path[kPathCapacity];
        if (!joinPath(root, marker, path, sizeof path)) continue;
        // The letter is returned as its character code, which giveMediaDrive turns back into a
        // path such as "D:\DATA\".
        if (fileExists(path)) return letter;
    }
    return kNoDrive;
}
