// The slot catalogue: rebuilt from the slot files, read by host functions 11 to 14 under
// catalogueState.catalogueLock so that they never see a half-built table.
#include "host/engine/command_numbers.h"
#include "host/engine/save_path.h"
#include "host/engine/file_bytes.h"
#include "host/engine/scoped.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/saves/save_files.h"
#include "host/saves/saves.h"

#include <cstring>

// Zeroed until the first scan: every slotNumber is then 0, which saveTargetSlot takes as no
// automatic slot to save into.
CatalogueState catalogueState;

// Replaces the lock flag along with the tables, so no thread may hold catalogueLock or wait for it
// during the call.
void resetCatalogueState() {
    catalogueState = CatalogueState{};
}

namespace {
// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
uint64_t fileTimeValue(const FILETIME &time) {
    return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// The probe is written only after both conversions succeed, so a false timeRead goes with time
// fields that are still zero.
bool takeTime(const FILETIME &written, SlotProbe &probe) {
    FILETIME local;
    SYSTEMTIME parts;
    if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &parts)) return false;
    probe.timeRead = true;
    probe.writeTime = fileTimeValue(written);
    probe.localTime = fileTimeValue(local);
    probe.civil = {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute};
    return true;
}

// A name that is there but cannot be opened: a file another program holds, whose attributes
// still give its time, or something that is no file (a folder, a link to one), which no save
// can replace.
SlotProbe probeHeldFile(const char *path) {
    SlotProbe probe{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return probe;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        probe.blocked = true;
        return probe;
    }
    probe.held = takeTime(data.ftLastWriteTime, probe);
    return probe;
}
} // namespace

SlotProbe probeSlotFile(int32_t slot) {
    SlotProbe probe{};
    char name[16];
    slotFileName(slot, name, sizeof name);
    const PathText path = savePath(name);
    const OwnedHandle file(openSaveFile(path.text));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? probe : probeHeldFile(path.text);
    }
    // Opened, but no file on a disk (a device, a pipe): a save could not replace it either.
    if (GetFileType(file.handle) != FILE_TYPE_DISK) {
        probe.blocked = true;
        return probe;
    }
    FILETIME written;
    if (GetFileTime(file.handle, nullptr, nullptr, &written) && takeTime(written, probe))
        probe.headerBytes = readFileChunks(file.handle, probe.header, sizeof probe.header);
    return probe;
}

namespace {
// Copies out what the catalogue answers for the host functions, under the lock.
template <class Read> auto readCatalogue(Read read) {
    acquireFlag(&catalogueState.catalogueLock);
    // The reader must return copied contents: a pointer into the table would outlive the lock, and
    // a later scan could rewrite what it points to.
    auto answer = read(catalogueState.slotCatalogue);
    releaseFlag(&catalogueState.catalogueLock);
    return answer;
}
} // namespace

void scanSlotCatalogue(int32_t table) {
    SlotProbe probes[kManualSlots];
    if (table == 0) {
        for (int32_t i = 0; i < kManualSlots; ++i) probes[i] = probeSlotFile(i);
        buildManualTable(probes, catalogueState.slotCatalogue, catalogueState.runWrites);
    } else if (table == 1) {
        for (int32_t i = 0; i < kAutoSlots; ++i) probes[i] = probeSlotFile(kFirstAutoSlot + i);
        buildAutoTable(probes, catalogueState.slotCatalogue, catalogueState.runWrites);
    }
}

void noteSlotWritten(int32_t slot) {
    acquireFlag(&catalogueState.catalogueLock);
    noteRunWrite(catalogueState.runWrites, slot);
    releaseFlag(&catalogueState.catalogueLock);
}

void rescanSlotCatalogue() {
    // Held once across both scans, so that no reader meets a new manual table beside an old
    // automatic one.
    acquireFlag(&catalogueState.catalogueLock);
    scanSlotCatalogue(0);
    scanSlotCatalogue(1);
    releaseFlag(&catalogueState.catalogueLock);
}

HLOCAL __cdecl slotLabel(HLOCAL argument) {
    const int32_t n = takeInt(argument);
    struct Text {
        bool found;
        char text[kLabelCapacity];
    };
    const Text label = readCatalogue([n](const SlotCatalogue &catalogue) {
        Text copy{};
        if (const char *text = slotLabelText(n, catalogue)) {
            copy.found = true;
            // Fits without a check: both arrays have kLabelCapacity bytes, and formatSlotLabel
            // ends its text within them.
            strcpy(copy.text, text);
        }
        return copy;
    });
    return label.found ? makeStringBlock(label.text) : nullptr;
}

HLOCAL __cdecl requestSlotLoad(HLOCAL argument) {
    const int32_t n = takeInt(argument);
    const LoadRequest request =
        readCatalogue([n](const SlotCatalogue &catalogue) { return slotLoadRequest(n, catalogue); });
    switch (request.kind) {
    // Posted as the script's own: dropped if the script is stopped before it is carried out.
    case LoadRequestKind::manual: postScriptRequest(UINT(CMD_LOAD_SLOT + request.index), 0); break;
    case LoadRequestKind::automatic: postScriptRequest(UINT(CMD_LOAD_AUTO + request.index), 0); break;
    // Back to the title without asking.
    case LoadRequestKind::title: postScriptRequest(UINT(CMD_TITLE), 1); break;
    }
    // The answer is 0 whichever command was posted; it does not tell whether the load succeeded.
    return makeIntBlock(0);
}

HLOCAL __cdecl slotStatus(HLOCAL argument) {
    const int32_t n = takeInt(argument);
    const int32_t newest = readCatalogue([](const SlotCatalogue &catalogue) { return catalogue.newestManual; });
    // Comparing with 0 and exchanging for 0 never changes lastLoadedSlot: this is an atomic read
    // of what host function 1 may be writing.
    return makeIntBlock(
        slotStatusValue(n, newest, int32_t(InterlockedCompareExchange(&slotSaveState.lastLoadedSlot, 0, 0))));
}

HLOCAL __cdecl slotThumbnailPath(HLOCAL argument) {
    const int32_t n = takeInt(argument);
    struct Number {
        bool answered;
        int32_t value;
    };
    const Number number = readCatalogue([n](const SlotCatalogue &catalogue) {
        Number found{};
        found.answered = thumbnailNumber(n, catalogue, &found.value);
        return found;
    });
    // found.value means something only when answered is true; otherwise it is just the initial 0.
    if (!number.answered) return nullptr;
    char name[kThumbnailNameCapacity];
    thumbnailFileName(number.value, name);
    const PathText path = savePath(name);
    // Opened only to learn whether the picture can be read; the temporary owner ends with this
    // statement, so the script gets a path, not an open file.
    if (!OwnedHandle(openSaveFile(path.text)).valid()) return nullptr;
    return makeStringBlock(path.text);
}
