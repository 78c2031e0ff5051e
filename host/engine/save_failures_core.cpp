/*
 * Sorts save files by name, keeps a queue of failures waiting to be shown and a record of the
 * causes already told, and builds the names that unusable saves are moved to. A failed write goes
 * through worthTelling first and reaches noteSaveFailure only when its cause is new;
 * noteWriteSucceeded later clears the causes that a good write has disproved. The queues belong to
 * the caller and nothing here locks them, so threads that share them must hold the caller's lock
 * around each call.
 */
#include "host/engine/save_failures_core.h"

#include <cstdio>
#include <cstring>

namespace {
// "VESK" and four digits, then ext ("SAV" or "BMP").
bool numberedName(const char *name, const char *ext, int32_t *slot) {
    // The length is tested first, so that name[8] and name + 9 are known to lie inside the string.
    if (strlen(name) != 12 || strncmp(name, "VESK", 4) != 0 || name[8] != '.' || strcmp(name + 9, ext) != 0)
        return false;
    int32_t value = 0;
    for (int i = 4; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
    }
    *slot = value;
    return true;
}
} // namespace

SaveFileName classifySaveFile(const char *name) {
    int32_t slot = 0;
    if (strcmp(name, "VESKSYS.SAV") == 0 || strcmp(name, "VESKSUB.SAV") == 0) return {SaveFileKind::systemSave, 0};
    if (strcmp(name, "VESK.ID") == 0) return {SaveFileKind::settings, 0};
    // VESK1003.SAV gives slot 1003: the thousand stays in the number, and whoever words the
    // message takes it off.
    if (numberedName(name, "SAV", &slot)) return {SaveFileKind::slot, slot};
    if (numberedName(name, "BMP", &slot)) return {SaveFileKind::thumbnail, slot};
    return {SaveFileKind::other, 0};
}

bool noteSaveFailure(SaveFailures &failures, const char *name, uint32_t error, FailureCause cause,
                     const char *blocker) {
    for (size_t i = 0; i < failures.count; ++i) {
        const SaveFailure &waiting = queueAt(failures, i);
        if (waiting.restoredFrom == 0 && waiting.error == error && waiting.cause == cause &&
            strcmp(waiting.name, name) == 0 && strcmp(waiting.blocker, blocker) == 0)
            return false;
    }
    SaveFailure failure{};
    snprintf(failure.name, sizeof failure.name, "%s", name);
    failure.error = error;
    failure.cause = cause;
    snprintf(failure.blocker, sizeof failure.blocker, "%s", blocker);
    return queuePushBack(failures, failure);
}

namespace {
// The file a cause belongs to: none for the folder's own.
const char *causeFile(const char *name, FailureCause cause) {
    // With the file left out, error 5 on VESK0001.SAV and then on VESKSYS.SAV counts as one cause.
    return cause == FailureCause::folder ? "" : name;
}
} // namespace

// Asking also records: a second call with the same cause gives false, so ask once for each
// failure.
bool worthTelling(ToldFailures &told, const char *folder, const char *name, uint32_t error, FailureCause cause) {
    const char *file = causeFile(name, cause);
    for (size_t i = 0; i < told.count; ++i) {
        const ToldFailure &entry = queueAt(told, i);
        if (entry.error == error && entry.cause == cause && strcmp(entry.folder, folder) == 0 &&
            strcmp(entry.name, file) == 0)
            return false;
    }
    ToldFailure entry{};
    snprintf(entry.folder, sizeof entry.folder, "%s", folder);
    entry.error = error;
    entry.cause = cause;
    snprintf(entry.name, sizeof entry.name, "%s", file);
    if (told.count == kToldCapacity) queueDropFront(told, 1);
    queuePushBack(told, entry);
    return true;
}

void noteWriteSucceeded(ToldFailures &told, const char *folder, const char *name) {
    // The entries to keep are copied in their old order, so that worthTelling still drops the
    // oldest first when the record is full.
    ToldFailures kept{};
    for (size_t i = 0; i < told.count; ++i) {
        const ToldFailure &entry = queueAt(told, i);
        const bool passed = strcmp(entry.folder, folder) == 0 && (!entry.name[0] || strcmp(entry.name, name) == 0);
        if (!passed) queuePushBack(kept, entry);
    }
    told = kept;
}

bool noteRestoredSave(SaveFailures &failures, const char *name, uint64_t earlierTime) {
    SaveFailure notice{};
    snprintf(notice.name, sizeof notice.name, "%s", name);
    // Zero marks a failed write, so a time of 0 is stored as 1 to keep this a notice.
    notice.restoredFrom = earlierTime ? earlierTime : 1;
    return queuePushBack(failures, notice);
}

bool setAsideName(const char *name, int attempt, char *out, size_t cap) {
    if (cap == 0) return false;
    out[0] = 0;
    const char *dot = nullptr;
    for (const char *at = name; *at; ++at)
        if (*at == '.') dot = at;
    if (!dot || attempt < 0 || attempt >= kSetAsideNames) return false;
    const size_t stem = size_t(dot - name);
    char ext[4] = {'B', 'A', attempt == 0 ? 'D' : char('0' + attempt), 0};
    // Stem, dot, three letters and the ending zero: VESKSYS.SAV has a stem of 7, so VESKSYS.BAD
    // needs 12 bytes.
    if (stem + 1 + 3 + 1 > cap) return false;
    memcpy(out, name, stem + 1);
    memcpy(out + stem + 1, ext, 4);
    return true;
}

bool isSetAsideName(const char *candidate, const char *name) {
    char aside[kFailureNameCapacity];
    for (int attempt = 0; attempt < kSetAsideNames; ++attempt)
        if (setAsideName(name, attempt, aside, sizeof aside) && strcmp(candidate, aside) == 0) return true;
    return false;
}
