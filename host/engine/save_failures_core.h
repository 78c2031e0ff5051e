// Failed writes of save files, kept until the player has been told, and what each file is.
// Pure: no windows.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/engine/fixed_queue.h"
#include "host/engine/paths.h"

// What a file of the save folder holds, from its name.
enum class SaveFileKind {
    systemSave, // "VESKSYS.SAV", "VESKSUB.SAV"
    slot,       // "VESK%04d.SAV"
    thumbnail,  // "VESK%04d.BMP"
    settings,   // "VESK.ID"
    other,
};
struct SaveFileName {
    SaveFileKind kind;
    int32_t slot; // slot and thumbnail: the slot number
};
SaveFileName classifySaveFile(const char *name);

inline constexpr size_t kFailureNameCapacity = 16; // the longest name the host writes, and more

// What a failed write runs into, and so what stays unsaved while it lasts.
enum class FailureCause : uint8_t {
    folder,  // the system's reason, which every write into the folder meets (read-only, full)
    blocked, // a folder at the file's own name or at every temporary name: this file only
    kept,    // the file is left alone for this run (it could not be read or moved aside)
};

struct SaveFailure {
    char name[kFailureNameCapacity]; // the file's name in the save folder
    uint32_t error;                  // the system's reason
    // Not a failed write but a system save that could not be read, replaced by its earlier copy
    // written at this time (UTC, 100 ns steps from 1601); 0 for a failed write.
    uint64_t restoredFrom;
    FailureCause cause;
    char blocker[kFailureNameCapacity]; // blocked: the folder in the way, in the save folder
};
inline constexpr size_t kFailureCapacity = 16;
using SaveFailures = FixedQueue<SaveFailure, kFailureCapacity>;

// Adds a failure unless the same file failed for the same reason and the player has not been
// told yet (one box for a failure, not for every attempt meanwhile). False when it was merged
// or the queue is full.
bool noteSaveFailure(SaveFailures &failures, const char *name, uint32_t error,
                     FailureCause cause = FailureCause::folder, const char *blocker = "");

// What the player has been told in this run. A read-only folder fails every write for one
// reason: it is told once, not at every start, option and save.
struct ToldFailure {
    char folder[kPathCapacity];
    uint32_t error;
    FailureCause cause;
    char name[kFailureNameCapacity]; // blocked and kept: the file; empty for the folder's own
};
inline constexpr size_t kToldCapacity = 16;
using ToldFailures = FixedQueue<ToldFailure, kToldCapacity>;

// Whether a failed write of name in folder is to be told, and if so notes it as told: not when
// the same cause has been told already (for the folder's causes the same folder and error, for
// a file's the same file too). A full record forgets its oldest cause.
bool worthTelling(ToldFailures &told, const char *folder, const char *name, uint32_t error, FailureCause cause);
// A write of name in folder went through: the folder's causes have passed, and so has any cause
// of that file, and their next failure is told again.
void noteWriteSucceeded(ToldFailures &told, const char *folder, const char *name);
// Adds the notice that name could not be read and its copy of earlierTime was loaded instead.
bool noteRestoredSave(SaveFailures &failures, const char *name, uint64_t earlierTime);

// The names a system save that cannot be used is moved to, so that nothing is written over it:
// its name with the extension "BAD", then "BA1" to "BA9" when those are taken. No reader opens
// them, none is a temporary name (those end in '~'), and none is longer than the file's own.
inline constexpr int kSetAsideNames = 10;
// The attempt-th name (0 to kSetAsideNames - 1) for name into out (cap bytes); false when
// there is none (no extension, out of names, or no room).
bool setAsideName(const char *name, int attempt, char *out, size_t cap);
// Whether a file name is one of those set-aside names of name.
bool isSetAsideName(const char *candidate, const char *name);
