#include "host/saves/stray_files_core.h"

#include <cstdio>
#include <cstring>

#include "host/engine/paths.h"
#include "host/saves/thumbnail_core.h"

namespace {
// The settings file's name; the settings live in a layer beside this one.
constexpr char kSettingsName[] = "VESK.ID";

// name in capitals (ASCII letters only: a byte of a double-byte character is left as it is, and
// no name of ours has one); false when it is longer than any scratch name.
bool capitals(const char *name, char (&out)[kScratchNameCapacity]) {
    const size_t length = strlen(name);
    if (length + 1 > sizeof out) return false;
    for (size_t i = 0; i <= length; ++i) out[i] = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 32) : name[i];
    return true;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool endsWith(const char *text, size_t length, const char *tail) {
    const size_t size = strlen(tail);
    return length >= size && memcmp(text + length - size, tail, size) == 0;
}

void copyName(const char *name, char (&out)[kFailureNameCapacity]) {
    snprintf(out, sizeof out, "%s", name);
}
} // namespace

bool writtenSaveName(size_t index, char (&out)[kFailureNameCapacity]) {
    out[0] = 0;
    const char *const systems[] = {kSystemFileName, kSubFileName};
    if (index < 2) {
        copyName(systems[index], out);
        return true;
    }
    index -= 2;
    if (index < 2 * size_t(kEarlierGenerations))
        return earlierCopyName(systems[index % 2], int(index / 2) + 1, out, sizeof out);
    index -= 2 * size_t(kEarlierGenerations);
    const size_t slots = size_t(kManualSlots + kAutoSlots);
    if (index < 2 * slots) {
        const size_t at = index % slots;
        const int32_t slot = at < size_t(kManualSlots) ? int32_t(at) : kFirstAutoSlot + int32_t(at) - kManualSlots;
        if (index < slots) {
            slotFileName(slot, out, sizeof out);
        } else {
            char picture[kThumbnailNameCapacity];
            thumbnailFileName(slot, picture);
            copyName(picture, out);
        }
        return true;
    }
    index -= 2 * slots;
    if (index == 0) {
        copyName(kSettingsName, out);
        return true;
    }
    index -= 1;
    if (index < 2 * size_t(kSetAsideNames))
        return setAsideName(systems[index / kSetAsideNames], int(index % kSetAsideNames), out, sizeof out);
    return false;
}

ScratchName scratchNameOf(const char *name) {
    ScratchName found{ScratchKind::none, {}};
    char upper[kScratchNameCapacity];
    // Every scratch name starts so: "VESK..." or "VES" and hex digits.
    if (!capitals(name, upper) || strncmp(upper, "VES", 3) != 0) return found;
    const size_t length = strlen(upper);

    // "VES" + up to 4 hex digits + ".TMP", as GetTempFileNameA makes it with the prefix "VES".
    if (length >= 8 && length <= 11 && endsWith(upper, length, ".TMP")) {
        bool hex = true;
        for (size_t i = 3; i < length - 4; ++i) hex = hex && isHexDigit(upper[i]);
        if (hex) {
            found.kind = ScratchKind::own;
            return found;
        }
    }
    char written[kFailureNameCapacity];
    for (size_t i = 0; i < kWrittenNames && writtenSaveName(i, written); ++i) {
        char earlier[kScratchNameCapacity];
        if (joinPath(written, ".TMP", earlier, sizeof earlier) && strcmp(upper, earlier) == 0) {
            found.kind = ScratchKind::earlier;
            copyName(written, found.of);
            return found;
        }
        if (upper[length - 1] != '~') continue;
        for (int attempt = 0; attempt <= kTemporaryAlternates; ++attempt) {
            char temporary[kScratchNameCapacity];
            if (temporaryPath(written, temporary, sizeof temporary, attempt) && strcmp(upper, temporary) == 0) {
                found.kind = ScratchKind::temporary;
                copyName(written, found.of);
                return found;
            }
        }
    }
    return found;
}
