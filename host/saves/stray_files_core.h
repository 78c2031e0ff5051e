// The scratch files of the game's own writes in the save folder: what a write cut short (a
// crash, a power cut, a killed process) leaves behind. Pure: no windows.h.
#pragma once
#include <cstddef>

#include "host/engine/save_failures_core.h"
#include "host/saves/slot_save_core.h"
#include "host/saves/system_save_core.h"

// Every name written whole into the save folder, by the game or by vesk-saves' restore: the two
// system saves, their earlier copies, the slot files, their thumbnails, the settings file and
// the names a system save is kept aside under.
inline constexpr size_t kWrittenNames =
    2 + 2 * kEarlierGenerations + 2 * size_t(kManualSlots + kAutoSlots) + 1 + 2 * kSetAsideNames;
// The index-th of them (0 to kWrittenNames - 1), in that order; false past the last.
bool writtenSaveName(size_t index, char (&out)[kFailureNameCapacity]);

enum class ScratchKind {
    none,      // no scratch file of the game's
    temporary, // a replacing write's temporary name (temporaryPath, any attempt)
    earlier,   // "NAME.tmp", the temporary name of earlier builds
    own,       // "VES", 1 to 4 hex digits, ".TMP": the empty file that clears a temporary name
};
// The longest scratch name ("VESK0003.SAV.tmp") and its NUL.
inline constexpr size_t kScratchNameCapacity = 17;
struct ScratchName {
    ScratchKind kind;
    // temporary and earlier: the first written name that goes through it ("VESKSYS.SA~" serves
    // VESKSYS.SAV and its copies: VESKSYS.SAV); own: empty.
    char of[kFailureNameCapacity];
};
// What a name of the save folder is, ignoring case as the file system does.
ScratchName scratchNameOf(const char *name);
