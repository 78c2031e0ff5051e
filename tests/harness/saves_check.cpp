/*
 * Reads a game folder's save files back and checks them by decoding. Each reader loads a file
 * whole, has the host's own code turn the buffer into plain bytes in place, and passes those to
 * decodeVariableBlock, then insists on the exact number of variables. savesProblem runs the
 * settings, both system saves and a search for leftover temporary files in that order, and returns
 * the first problem as text.
 */
#include "tests/harness/saves_check.h"

#include <windows.h>

#include <cstring>

#include "host/saves/slot_save_core.h"
#include "host/saves/system_save_core.h"
#include "host/settings/settings_core.h"

namespace {
// A missing file comes back as an empty vector, just like an empty one, so callers judge by size
// or ask gameFileExists first.
std::vector<uint8_t> fileBytes(const GameFolder &folder, const char *name) {
    const std::string text = readGameFile(folder, name);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Each byte is widened to uint32_t before its shift, so a top byte of 0x80 or more does not
// overflow an int: FE FF FF FF gives -2.
int32_t le32(const uint8_t *p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
} // namespace

// An integer takes 5 bytes, a text 3 plus its length. The bytes 01 05 00 00 00 02 02 00 41 42 give
// the number 5 and the text "AB", with at going 0, 5, 10. On false, variables keeps what was
// decoded before the failure.
bool decodeVariableBlock(const uint8_t *bytes, size_t size, std::vector<Variable> *variables) {
    variables->clear();
    size_t at = 0;
    while (at < size) {
        Variable variable{bytes[at], 0, {}};
        if (variable.kind == 1 && at + 5 <= size) {
            variable.number = le32(bytes + at + 1);
            at += 5;
        } else if (variable.kind == 2 && at + 3 <= size) {
            const size_t length = size_t(bytes[at + 1]) | size_t(bytes[at + 2]) << 8;
            if (at + 3 + length > size) return false;
            variable.text.assign(reinterpret_cast<const char *>(bytes + at + 3), length);
            at += 3 + length;
        } else {
            return false;
        }
        variables->push_back(variable);
    }
    return true;
}

std::string readSystemVariables(const GameFolder &folder, bool sub, std::vector<Variable> *variables, bool *found) {
    const std::string name = sub ? kSubFileName : kSystemFileName;
    variables->clear();
    *found = gameFileExists(folder, name.c_str());
    if (!*found) return "";
    std::vector<uint8_t> file = fileBytes(folder, name.c_str());
    const SystemImage image = decodeSystemImage(file.data(), file.size(), !sub);
    if (image.verdict != ImageVerdict::accepted)
        return name + ": refused by the decoder (" + std::to_string(file.size()) + " bytes, verdict " +
               std::to_string(int(image.verdict)) + ")";
    if (!sub && image.memory.loadedTrailer != image.memory.loadedChecksum)
        return name + ": the trailer is not the checksum";
    const size_t count = size_t(sub ? kSubCount : kSystemCount);
    // Only the first plainSize bytes are variables; anything after them would be taken for another
    // record and fail the decoding.
    if (!decodeVariableBlock(file.data(), image.plainSize, variables) || variables->size() != count)
        return name + ": does not decode to " + std::to_string(count) + " variables";
    return "";
}

bool readSlotVariables(const GameFolder &folder, int32_t slot, std::vector<Variable> *variables) {
    char name[16];
    slotFileName(slot, name, sizeof name);
    std::vector<uint8_t> file = fileBytes(folder, name);
    // Catches a missing file too, and keeps the subtractions below from wrapping round.
    if (file.size() <= kSlotHeaderSize) return false;
    applySlotStream(file.data(), file.data() + kSlotHeaderSize, file.size() - kSlotHeaderSize);
    return decodeVariableBlock(file.data() + kSlotHeaderSize, file.size() - kSlotHeaderSize, variables) &&
           variables->size() == size_t(kSlotCount);
}

std::string savesProblem(const GameFolder &folder) {
    const std::vector<uint8_t> settings = fileBytes(folder, "VESK.ID");
    if (settings.size() != 16) return "VESK.ID: " + std::to_string(settings.size()) + " bytes";
    // Decoding puts the default in place of a value outside its set: here it changes none.
    const Options decoded = decodeSettingsImage(settings.data(), settings.size());
    // The order here must follow the indexes that storedSetting takes, since the loop compares by
    // position.
    const int32_t kept[] = {decoded.screenMode, decoded.bgmMode, decoded.voiceMode, decoded.colorDepth};
    for (int32_t i = 0; i < int32_t(kSettingsCount); ++i)
        if (storedSetting(settings.data(), settings.size(), i) != kept[i]) return "VESK.ID: values out of their sets";
    // A system save that is not there gives an empty problem, so it passes; found is not looked
    // at.
    for (const bool sub : {false, true}) {
        std::vector<Variable> variables;
        bool found = false;
        const std::string problem = readSystemVariables(folder, sub, &variables, &found);
        if (!problem.empty()) return problem;
    }
    // Temporary files of both namings: "<name>.tmp" and the name ending in '~'.
    for (const char *pattern : {"\\*.tmp", "\\*~"}) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder.path + pattern).c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            return std::string("a temporary file was left: ") + found.cFileName;
        }
    }
    return "";
}
