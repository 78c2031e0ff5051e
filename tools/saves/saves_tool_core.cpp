/*
 * Turns a save folder that has already been read into memory, a FolderImage, into the texts, JSON
 * and exit codes of a command-line tool, and parses that tool's arguments. Everything hangs on
 * names: the name functions build the file names of a save set, and findFile looks each one up in
 * the folder, null standing for a missing file. The report functions then judge the bytes found
 * with the host's own decoders, which are handed copies because the folder is shared and const.
 * For verify, the separate checks append Findings to one list in a fixed order, and text, JSON and
 * exit code are all derived from that list.
 */
#include "tools/saves/saves_tool_core.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

#include "host/engine/host_log_core.h"
#include "host/engine/paths.h"
#include "host/engine/save_failures_core.h"
#include "host/engine/value_blocks_core.h"
#include "host/saves/slot_save_core.h"
#include "host/saves/stray_files_core.h"
#include "host/saves/system_save_core.h"
#include "host/saves/thumbnail_core.h"
#include "host/settings/settings_core.h"
#include "host/window/name_entry_core.h"

namespace {
constexpr char kSettingsFileName[] = "VESK.ID";
// In units of 100 nanoseconds, as a Windows file time counts: 24 * 60 * 60 seconds times
// 10,000,000 units.
constexpr uint64_t kTicksPerDay = 864000000000ull;

// Takes the number in the file's name, so an automatic slot is asked for as kFirstAutoSlot + i and
// not as its index i.
std::string slotName(int32_t slot) {
    char name[16];
    slotFileName(slot, name, sizeof name);
    return name;
}

// thumbnailFileName is given no size, so the buffer must have the full kThumbnailNameCapacity.
std::string pictureName(int32_t slot) {
    char name[kThumbnailNameCapacity];
    thumbnailFileName(slot, name);
    return name;
}

// The attribute lets the compiler check the arguments against the pattern. Callers therefore cast
// int32_t to int for %d and uint64_t to unsigned long long for %llu, whatever those types are on
// the platform.
std::string format(const char *pattern, ...) __attribute__((format(gnu_printf, 1, 2)));
// Gives back at most 511 characters, since vsnprintf cuts what does not fit in line. Text of
// unknown length, such as a string variable in variablesText, is appended outside the call for
// that reason.
std::string format(const char *pattern, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, pattern);
    vsnprintf(line, sizeof line, pattern, arguments);
    va_end(arguments);
    return line;
}

// Equal but for the case of ASCII letters, as the file system compares names.
bool sameLetters(const std::string &a, const std::string &b) {
    // Only A to Z are folded, by adding 32 ('V' is 86, 'v' is 118), independent of the locale.
    // Bytes from 0x80 up pass unchanged.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    // The sizes must be compared first: this form of std::equal reads as many characters of b as a
    // has, and would run past the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Numbers as the file names carry them, manual before automatic. The order shows outside:
// saveSetNames lists files in it and verifyFolder reports slots in it.
std::vector<int32_t> allSlots() {
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < kManualSlots; ++i) slots.push_back(i);
    for (int32_t i = 0; i < kAutoSlots; ++i) slots.push_back(kFirstAutoSlot + i);
    return slots;
}

// Phrases that finish a sentence such as "not loaded: too short". The switch has no default, so a
// compiler can warn when a verdict is added without a text; the last return serves a value outside
// the enumeration.
const char *verdictText(ImageVerdict verdict) {
    switch (verdict) {
    case ImageVerdict::accepted: return "accepted";
    case ImageVerdict::tooShort: return "too short";
    case ImageVerdict::tooLong: return "longer than any save";
    case ImageVerdict::notVariables: return "its variables do not start with an integer";
    }
    return "?";
}

// The catalogue's findings for one slot file, as the game's scan makes them: a file that cannot
// be opened but has a time is held (a save all the same), an entry that is no file blocks its
// slot, which the rotation passes over.
SlotProbe probeOf(const FolderFile *file) {
    // Starts zeroed, so whatever is not set below reads as absent. A missing file returns exactly
    // this empty probe.
    SlotProbe probe{};
    if (file && file->notFile) probe.blocked = true;
    // An unreadable file counts as held only if its time could be read. Without a time it gives
    // the same probe as a missing file, and a blocked entry leaves here with blocked as its one
    // mark.
    if (!file || file->notFile || !file->timeRead) return probe;
    probe.timeRead = true;
    probe.held = !file->problem.empty();
    probe.writeTime = file->writeTime;
    probe.localTime = file->localTime;
    probe.civil = file->civil;
    // A held file has a time but no header to show, so headerBytes stays 0.
    if (probe.held) return probe;
    // A file shorter than a header is passed on with its true length rather than padded, so that
    // the table builders can tell it from a whole one.
    probe.headerBytes = file->bytes.size() < kSlotHeaderSize ? file->bytes.size() : kSlotHeaderSize;
    // An empty vector may give a null data(), which memcpy must not be handed even for zero bytes.
    if (probe.headerBytes) memcpy(probe.header, file->bytes.data(), probe.headerBytes);
    return probe;
}

// The two values of a stored header, unscrambled.
void headerValues(const FolderFile &file, int32_t values[2]) {
    // The file must hold at least kSlotHeaderSize bytes; the copy below does not check. slotJson
    // tests the size itself, slotLine relies on the catalogue's inUse. Working on a copy leaves
    // the folder's bytes scrambled, as the other readers expect them.
    uint8_t header[kSlotHeaderSize];
    memcpy(header, file.bytes.data(), kSlotHeaderSize);
    // Null and 0 stand for the block: the header alone is unscrambled.
    applySlotStream(header, nullptr, 0);
    values[0] = int32_t(loadU32(header + 8));
    values[1] = int32_t(loadU32(header + 12));
}

// Says only whether the file is there and could be read. Its size and dimensions are judged by
// checkThumbnail.
std::string pictureState(const FolderImage &folder, int32_t slot) {
    const FolderFile *picture = findFile(folder, pictureName(slot));
    if (!picture) return "no thumbnail";
    return picture->problem.empty() ? "thumbnail" : "thumbnail unreadable";
}

// The cases run from least to most known: missing, unreadable, too short for a save, and a save
// with its header values. An unreadable file can still show a label, because probeOf passes its
// time on as held.
std::string slotLine(int32_t slot, const SlotEntry &entry, const FolderImage &folder) {
    const FolderFile *file = findFile(folder, slotName(slot));
    if (!file) return format("  %-4d  (empty)\n", int(slot));
    if (!file->problem.empty())
        return format("  %-4d  %-18s  (cannot be read: %s)\n", int(slot), entry.inUse ? entry.label : "(empty)",
                      file->problem.c_str());
    // Has to come before headerValues, which copies a whole header out of the file's bytes.
    if (!entry.inUse)
        return format("  %-4d  (no save: %llu bytes, less than a header)\n", int(slot), (unsigned long long)file->size);
    int32_t values[2];
    headerValues(*file, values);
    return format("  %-4d  %-18s  %11d %11d  %9llu bytes  %s\n", int(slot), entry.label, int(values[0]), int(values[1]),
                  (unsigned long long)file->size, pictureState(folder, slot).c_str());
}

// Why the game would not use the file as it is, or empty.
std::string unusable(const FolderFile &file) {
    // The read error comes first and decides alone. unusableKind depends on this order: once this
    // function has refused a file, an empty problem means that the file was too long.
    if (!file.problem.empty()) return "cannot be read: " + file.problem;
    if (!file.whole)
        return format("%llu bytes, longer than the game ever reads (%llu)", (unsigned long long)file.size,
                      (unsigned long long)readLimit(file.name));
    return {};
}

std::string systemLine(const FolderImage &folder, const char *name, bool withTrailer) {
    const FolderFile *file = findFile(folder, name);
    if (!file) return format("  %-12s (missing)\n", name);
    if (!unusable(*file).empty()) return format("  %-12s not loaded: %s\n", name, unusable(*file).c_str());
    // decodeSystemImage takes writable bytes, while the folder is const and is read again by later
    // lines of the report, hence the copy.
    std::vector<uint8_t> image = file->bytes;
    const SystemImage decoded = decodeSystemImage(image.data(), image.size(), withTrailer);
    std::string line = format("  %-12s %9zu bytes", name, file->bytes.size());
    if (decoded.verdict != ImageVerdict::accepted) return line + "  not loaded: " + verdictText(decoded.verdict) + "\n";
    if (withTrailer) {
        // Subtracted first and then taken as signed, so a trailer of 5 against a checksum of 7
        // prints as -2 and not as a number near four thousand million.
        const int32_t difference = int32_t(decoded.memory.loadedTrailer - decoded.memory.loadedChecksum);
        line += format("  trailer - checksum %d", int(difference));
    }
    return line + "\n";
}

bool isSlot(int32_t slot) {
    return isManualSlot(slot) || isAutoSlot(slot);
}

// Gives an empty string when earlierCopyName fails, so that the buffer is not read in that case.
std::string earlierName(const char *name, int generation) {
    char copy[kPathCapacity];
    return earlierCopyName(name, generation, copy, sizeof copy) ? copy : "";
}

// A file's local date and time as a slot's label shows it, without the mark.
std::string dateOf(const FolderFile &file) {
    char label[kLabelCapacity];
    formatSlotLabel(' ', file.civil, label);
    // Steps over the mark, given as a blank above, and the one character after it; what remains is
    // the date and time.
    return label + 2;
}

// Why the game would not load a system save's image, or empty.
std::string imageProblem(const FolderFile &file, bool withTrailer) {
    // Comes before decoding, so a file of which only the first part was read is reported for its
    // length and not for what a decoder makes of that part.
    if (!unusable(file).empty()) return unusable(file);
    std::vector<uint8_t> image = file.bytes;
    const SystemImage decoded = decodeSystemImage(image.data(), image.size(), withTrailer);
    return decoded.verdict == ImageVerdict::accepted ? "" : verdictText(decoded.verdict);
}

// One generation of earlier copies as host function 0 judges it when it falls back.
enum class EarlierState { usable, twoWrites, damaged, missingFile };
// The two pointers lead into the FolderImage the pair was made from, so a pair, or a copy of it,
// must not outlive that folder or a change to its files. The names are filled in even where the
// file is missing, for the messages.
struct EarlierPair {
    int generation = 0;
    std::string systemName, subName;
    const FolderFile *system = nullptr, *sub = nullptr;
    EarlierState state = EarlierState::missingFile;
    std::string reason; // not usable: why
};

// Narrows the state down step by step: the default missingFile holds until both files are found,
// damaged until the pair has been judged, and only judgeSystemPair can make it usable. Each early
// return leaves the state that is true at that point.
EarlierPair earlierPair(const FolderImage &folder, int generation) {
    EarlierPair pair;
    pair.generation = generation;
    pair.systemName = earlierName(kSystemFileName, generation);
    pair.subName = earlierName(kSubFileName, generation);
    pair.system = findFile(folder, pair.systemName);
    pair.sub = findFile(folder, pair.subName);
    if (!pair.system || !pair.sub) {
        // Names one file. With both missing it is the VESKSYS copy, but earlierPairs drops such a
        // generation before it is reported.
        pair.reason = (pair.system ? pair.subName : pair.systemName) + " is missing";
        return pair;
    }
    // Set ahead of the checks, so the return in the loop and the two unusable verdicts below need
    // only give a reason.
    pair.state = EarlierState::damaged;
    for (const FolderFile *file : {pair.system, pair.sub})
        if (!unusable(*file).empty()) {
            pair.reason = file->name + ": " + unusable(*file);
            return pair;
        }
    // Copies again, as the judge takes writable bytes. The folder's own stay as they were for
    // imageProblem, which decodes them a second time to word the reason.
    std::vector<uint8_t> system = pair.system->bytes, sub = pair.sub->bytes;
    switch (judgeSystemPair(system.data(), system.size(), sub.data(), sub.size()).verdict) {
    case PairVerdict::usable: pair.state = EarlierState::usable; break;
    case PairVerdict::twoWrites:
        pair.state = EarlierState::twoWrites;
        pair.reason = "they are not one write's pair";
        break;
    case PairVerdict::systemUnusable: pair.reason = pair.systemName + ": " + imageProblem(*pair.system, true); break;
    case PairVerdict::subUnusable: pair.reason = pair.subName + ": " + imageProblem(*pair.sub, false); break;
    }
    return pair;
}

// The generations of which at least one file is there, newest first.
std::vector<EarlierPair> earlierPairs(const FolderImage &folder) {
    // A generation with one file of two is kept, so that the reports can say which half is
    // missing.
    std::vector<EarlierPair> pairs;
    for (int generation = 1; generation <= kEarlierGenerations; ++generation) {
        EarlierPair pair = earlierPair(folder, generation);
        if (pair.system || pair.sub) pairs.push_back(std::move(pair));
    }
    return pairs;
}

// Host function 0 falls back only when a current file is there and cannot be used: a missing
// VESKSYS.SAV is a fresh start, a missing VESKSUB.SAV a load of the first file alone.
bool currentPairDamaged(const FolderImage &folder) {
    // Each current file is judged by itself; whether the two belong to one write is not asked
    // here, unlike for the earlier pairs.
    const FolderFile *system = findFile(folder, kSystemFileName);
    if (!system) return false;
    if (!imageProblem(*system, true).empty()) return true;
    const FolderFile *sub = findFile(folder, kSubFileName);
    return sub && !imageProblem(*sub, false).empty();
}

// The newest usable pair, or null.
const EarlierPair *newestUsable(const std::vector<EarlierPair> &pairs) {
    // Newest because earlierPairs sorts so: the first match wins. The pointer leads into the
    // caller's vector and is good only as long as that is; checkEarlierPairs copies the pair for
    // this reason.
    for (const EarlierPair &pair : pairs)
        if (pair.state == EarlierState::usable) return &pair;
    return nullptr;
}

// The VESKSYS copy's time stands for both files. Empty when that file is missing or its time could
// not be read, even if the VESKSUB copy has one.
std::string pairDate(const EarlierPair &pair) {
    return pair.system && pair.system->timeRead ? dateOf(*pair.system) : "";
}

std::string stateText(const EarlierPair &pair) {
    switch (pair.state) {
    case EarlierState::usable: return "usable";
    case EarlierState::twoWrites: return "not one write's pair";
    case EarlierState::damaged: return "damaged (" + pair.reason + ")";
    case EarlierState::missingFile: return "missing file (" + pair.reason + ")";
    }
    return "?";
}

// Values of the JSON field "state", meant for programs. stateText has the wording for people,
// which can change without breaking a reader of the JSON.
const char *stateKey(EarlierState state) {
    switch (state) {
    case EarlierState::usable: return "usable";
    case EarlierState::twoWrites: return "twoWrites";
    case EarlierState::damaged: return "damaged";
    case EarlierState::missingFile: return "missingFile";
    }
    return "?";
}

// All three forms are 27 characters wide for names of up to 11: the name, a blank, then 15, which
// is also the width of a nine-digit size with " bytes" after it. That keeps the columns of
// earlierLines in line.
std::string copyCell(const std::string &name, const FolderFile *file) {
    if (!file) return format("%-11s %15s", name.c_str(), "(missing)");
    if (!file->problem.empty()) return format("%-11s %15s", name.c_str(), "(unreadable)");
    return format("%-11s %9llu bytes", name.c_str(), (unsigned long long)file->size);
}

// Empty without any earlier file, so listReport can append the result as it is and no heading
// stands alone.
std::string earlierLines(const FolderImage &folder) {
    const std::vector<EarlierPair> pairs = earlierPairs(folder);
    if (pairs.empty()) return {};
    std::string lines = "Earlier system saves, newest first (the game falls back on the newest usable pair)\n";
    for (const EarlierPair &pair : pairs) {
        const std::string date = pairDate(pair);
        lines += format("  %d  %-16s  ", pair.generation, date.empty() ? "-" : date.c_str()) +
                 copyCell(pair.systemName, pair.system) + "  " + copyCell(pair.subName, pair.sub) + "  " +
                 stateText(pair) + "\n";
    }
    return lines;
}

// The stored options that the game does not know (each is the number of its menu command, the
// depth 16 or 32), which it replaces by their defaults at start, as a problem's line; empty when
// it knows all it finds. Of the first 16 bytes, which are all the game reads; an option cut short
// is reported as the file's size.
std::string unknownSettings(const std::vector<uint8_t> &image) {
    // An option counts as unknown when the decoder gives back another value than the one stored.
    // No list of permitted values is kept here, so the report follows decodeSettingsImage.
    const Options used = decodeSettingsImage(image.data(), image.size());
    // These values, the keys below and the index given to storedSetting must keep one order:
    // screen, music, voice, depth.
    const int32_t usedValues[] = {used.screenMode, used.bgmMode, used.voiceMode, used.colorDepth};
    const char *const keys[] = {"screen", "music", "voice", "depth"};
    std::string stored, instead;
    // Only options stored whole are compared. An image of 10 bytes has them at 0 and 4; the third
    // would need 12 bytes, so the loop ends there and the filled-in default is not taken for a
    // mismatch.
    for (int32_t i = 0; i < int32_t(kSettingsCount) && 4 * size_t(i) + 4 <= image.size(); ++i) {
        const int32_t value = storedSetting(image.data(), image.size(), i);
        if (value == usedValues[i]) continue;
        stored += format("%s%s %d", stored.empty() ? "" : ", ", keys[i], int(value));
        instead += format("%s%s %d", instead.empty() ? "" : ", ", keys[i], int(usedValues[i]));
    }
    if (stored.empty()) return {};
    return std::string(kSettingsFileName) + " holds values the game does not know: " + stored + " (the game uses " +
           instead + " instead, and writes them at its next start)";
}

// What an entry that is no file keeps the game from at a name of the set or at a scratch name,
// as a problem; for any other name its kind is empty.
Finding blockingProblem(const FolderFile &file) {
    const std::string &name = file.name;
    // Begins as a problem with an empty kind. The tests below fill in kind and what, and the text
    // is put together once at the end, so an empty kind on return means that the name blocks
    // nothing known.
    Finding found{true, "", name, ""};
    std::string what;
    if (name == kSystemFileName || name == kSubFileName) {
        found.kind = "systemSaveBlocked";
        what = "the system data, which the game can neither load nor store";
    }
    for (const std::string &copy : earlierCopyNames())
        if (name == copy) {
            found.kind = "earlierCopyBlocked";
            what = "an earlier copy of the system data, which the game cannot keep";
        }
    if (name == kSettingsFileName) {
        found.kind = "settingsBlocked";
        what = "the settings, which the game can neither read nor store";
    }
    for (int32_t slot : allSlots()) {
        if (name == slotName(slot)) {
            found.kind = "slotBlocked";
            what = format("slot %d, which the game can neither load nor save", int(slot));
        }
        if (name == pictureName(slot)) {
            found.kind = "thumbnailBlocked";
            what = format("the picture of slot %d, which the game cannot store", int(slot));
        }
    }
    // A name of the set is settled here; only other names are tried as scratch names.
    if (!what.empty()) {
        found.text = name + " blocks " + what + ": " + file.problem + " (move it away)";
        return found;
    }
    const ScratchName scratch = scratchNameOf(name.c_str());
    // A temporary name gets a text of its own because scratch.of tells whose writes are stopped;
    // the other scratch names are reported merely as being in the way.
    if (scratch.kind == ScratchKind::temporary) {
        found.kind = "temporaryNameBlocked";
        found.text = name + " blocks the writes of " + scratch.of +
                     ", which go through that name first: " + file.problem + " (move it away)";
    } else if (scratch.kind != ScratchKind::none) {
        found.kind = "scratchNameBlocked";
        found.text = name + " stands at a name of the game's temporary files: " + file.problem +
                     ", which the game never removes (move it away)";
    }
    return found;
}
} // namespace

// The order carries over to leftoverNames and to the "systemSaves" of listJson: current files,
// earlier copies, slots, pictures, settings, and those kept aside last. The logs are not in the
// set, so no temporary names are derived from them.
std::vector<std::string> saveSetNames() {
    std::vector<std::string> names = {kSystemFileName, kSubFileName};
    for (const std::string &name : earlierCopyNames()) names.push_back(name);
    for (int32_t slot : allSlots()) names.push_back(slotName(slot));
    for (int32_t slot : allSlots()) names.push_back(pictureName(slot));
    names.push_back(kSettingsFileName);
    for (const std::string &name : keptAsideNames()) names.push_back(name);
    return names;
}

std::vector<std::string> logNames() {
    return {kLogName, kOldLogName};
}

// The most bytes worth reading of a file, by exact name with case; unusable() quotes it for a file
// that is longer. Names outside the set and the logs get 0.
uint64_t readLimit(const std::string &name) {
    if (name == kLogName || name == kOldLogName) return kLogCapacity;
    if (name == kSystemFileName) return kSystemFileMaximum;
    if (name == kSubFileName) return kSubFileMaximum;
    std::vector<std::string> copies = earlierCopyNames();
    for (const std::string &aside : keptAsideNames()) copies.push_back(aside);
    // A copy has the limit of the file it was made from, told by how its name starts: VESKSYS
    // gives the system maximum, and the rest of this list are copies of VESKSUB.
    for (const std::string &copy : copies)
        if (name == copy) return copy.rfind("VESKSYS", 0) == 0 ? kSystemFileMaximum : kSubFileMaximum;
    if (name == kSettingsFileName) return kSettingsFileSize;
    for (int32_t slot : allSlots()) {
        if (name == slotName(slot)) return kSlotFileMaximum;
        if (name == pictureName(slot)) return kThumbnailFileSize;
    }
    return 0; // leftovers: the game never reads them
}

// All the names for VESKSYS.SAV come before those for VESKSUB.SAV. An attempt for which
// setAsideName fails is skipped, so the list can be shorter than twice kSetAsideNames.
std::vector<std::string> keptAsideNames() {
    std::vector<std::string> names;
    for (const char *name : {kSystemFileName, kSubFileName})
        for (int attempt = 0; attempt < kSetAsideNames; ++attempt) {
            char aside[kFailureNameCapacity];
            if (setAsideName(name, attempt, aside, sizeof aside)) names.push_back(aside);
        }
    return names;
}

// Grouped by generation, not by file: both copies of generation 1, then both of generation 2, and
// so on.
std::vector<std::string> earlierCopyNames() {
    std::vector<std::string> names;
    for (int generation = 1; generation <= kEarlierGenerations; ++generation)
        for (const char *name : {kSystemFileName, kSubFileName}) names.push_back(earlierName(name, generation));
    return names;
}

std::vector<std::string> leftoverNames() {
    std::vector<std::string> names;
    // Names of one file and its copies share a temporary name ("VESKSYS.SA~"): each once.
    auto add = [&](const std::string &name) {
        // A linear search instead of a set, because the order in which names were first added is
        // the order strayNamesIn reports them in.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const std::string &name : saveSetNames()) {
        // The bound is inclusive: attempt 0 is a name too, so up to kTemporaryAlternates + 1 names
        // are asked for per file.
        for (int attempt = 0; attempt <= kTemporaryAlternates; ++attempt) {
            char temporary[kPathCapacity];
            if (temporaryPath(name.c_str(), temporary, sizeof temporary, attempt)) add(temporary);
        }
        add(name + ".tmp");
    }
    return names;
}

std::vector<std::string> strayNamesIn(const std::vector<std::string> &listed) {
    std::vector<std::string> present, names;
    for (const std::string &name : listed)
        if (scratchNameOf(name.c_str()).kind != ScratchKind::none) present.push_back(name);
    // In the order of the known names, then the others sorted: the same report for the same folder.
    auto taken = [&](const std::string &known) {
        // Removes every spelling of the known name and tells whether there was one. The known
        // spelling is then reported, so a listed "vesksys.sa~" appears as "VESKSYS.SA~", and two
        // spellings of it appear once.
        return std::erase_if(present, [&](const std::string &name) { return sameLetters(name, known); }) > 0;
    };
    for (const std::string &known : leftoverNames())
        if (taken(known)) names.push_back(known);
    std::sort(present.begin(), present.end());
    // std::unique drops equal neighbours only, so it needs the sort before it.
    present.erase(std::unique(present.begin(), present.end()), present.end());
    names.insert(names.end(), present.begin(), present.end());
    return names;
}

// Compares with case, unlike sameLetters, and returns the first match. The pointer leads into
// folder.files and is void once that vector changes. Null for a missing file is an ordinary answer
// that callers test for.
const FolderFile *findFile(const FolderImage &folder, const std::string &name) {
    for (const FolderFile &file : folder.files)
        if (file.name == name) return &file;
    return nullptr;
}

namespace {
#include "cp932_table.inc"

// Writes one to three bytes, which is enough for codes up to 0xFFFF: the table's entries have 16
// bits and the half-width range ends at 0xFF9F. For example 0xFF71 becomes EF BD B1. The shifts
// bind tighter than the | beside them.
void appendUtf8(uint32_t code, std::string *out) {
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xC0 | code >> 6);
        *out += char(0x80 | (code & 0x3F));
    } else {
        *out += char(0xE0 | code >> 12);
        *out += char(0x80 | (code >> 6 & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    }
}

// Less 0x40 this spans 0 to 0xBC, the column used in kCp932Pairs, so the check also keeps that
// index in range.
bool isCp932TrailByte(uint8_t byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}
} // namespace

std::string utf8OfCp932(const std::string &text) {
    constexpr uint32_t kReplacement = 0xFFFD;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const uint8_t byte = uint8_t(text[at]);
        if (byte < 0x80) {
            out += char(byte);
            ++at;
        } else if (byte >= 0xA1 && byte <= 0xDF) {
            appendUtf8(0xFF61 + (byte - 0xA1), &out); // half-width katakana
            ++at;
        } else if (isCp932LeadByte(byte) && at + 1 < text.size() && isCp932TrailByte(uint8_t(text[at + 1]))) {
            // Joins the two ranges of lead bytes into one row number: 0x81 to 0x9F give 0 to 30,
            // and 0xE0 goes on at 31. The pair 82 A0 is row 1, column 0x60.
            const int lead = byte <= 0x9F ? byte - 0x81 : byte - 0xE0 + 31;
            const uint16_t code = kCp932Pairs[lead][uint8_t(text[at + 1]) - 0x40];
            // A zero in the table means that the pair has no character. Both bytes are used up all
            // the same, for one replacement character.
            appendUtf8(code ? code : kReplacement, &out);
            at += 2;
        } else {
            // 0x80, 0xA0, 0xFD to 0xFF, or a lead byte without a trail: this byte alone.
            appendUtf8(kReplacement, &out);
            // Going on by a single byte keeps what follows: 81 22 gives a replacement character
            // and then the quotation mark, since 0x22 cannot be a trail byte.
            ++at;
        }
    }
    return out;
}

// Makes text fit for one quoted line on a terminal: quotes, backslashes and control characters are
// written out, other UTF-8 passes through. For the text listing alone; in JSON the library does
// its own escaping.
std::string escapedText(const std::string &utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size(); ++at) {
        const uint8_t byte = uint8_t(utf8[at]);
        // The controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8. The size is tested before the
        // second byte is looked at, so a lone C2 at the end is copied as it is.
        const bool c1 =
            byte == 0xC2 && at + 1 < utf8.size() && uint8_t(utf8[at + 1]) >= 0x80 && uint8_t(utf8[at + 1]) <= 0x9F;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += char(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += format("\\x%02x", unsigned(byte));
        } else if (c1) {
            out += format("\\u%04x", unsigned(uint8_t(utf8[++at])));
        } else {
            out += char(byte);
        }
    }
    return out;
}

CivilTime civilOfFileTime(uint64_t fileTime) {
    // Days from 1601-01-01, then the civil date from days as proleptic Gregorian.
    const int64_t days = int64_t(fileTime / kTicksPerDay);
    // 600,000,000 units of 100 nanoseconds make a minute; seconds are dropped, not rounded.
    const uint64_t minutes = (fileTime % kTicksPerDay) / 600000000ull;
    const int64_t z = days - 134774 + 719468; // from 1970-01-01, shifted to 0000-03-01
    // An era is 400 years, 146097 days, after which the Gregorian calendar repeats. Counting from
    // 1 March puts the leap day at the end of a year, so the month lengths before it are the same
    // in every year.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes the leap days out before dividing by 365. For 1970-01-01, z is 719468, the era 4 and
    // dayOfEra 135080; (135080 - 92 + 3 - 0) / 365 is 369.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months from March on run 153 days to every five. Continuing the example, dayOfYear is 306
    // and monthIndex 10, which give day 1 and month 1.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int32_t day = int32_t(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int32_t month = int32_t(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February belong to the year that began the March before, so one is added: 369 +
    // 1600 + 1 = 1970.
    const int32_t year = int32_t(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, int32_t(minutes / 60), int32_t(minutes % 60)};
}

// Walks a plain block of variables, each a kind byte and its value, with nothing to resynchronise
// on: after one bad variable the rest cannot be placed, so the listing stops there and keeps what
// it has. Numbers are not stored but counted from firstNumber. A block that ends cleanly with
// fewer than count variables is no error.
VariableListing listVariables(const uint8_t *block, size_t size, int32_t firstNumber, int32_t count) {
    VariableListing listing;
    size_t at = 0;
    for (int32_t n = 0; at < size; ++n) {
        // The offset recorded is where the offending variable begins, because at moves on only
        // after a variable has passed its checks.
        auto stop = [&](std::string reason) {
            listing.complete = false;
            listing.stopOffset = at;
            listing.stopReason = std::move(reason);
        };
        // Reached only while bytes remain, so exactly count variables followed by the end of the
        // block is complete and one further byte is not.
        if (n == count) {
            stop(format("%zu bytes past the last of the %d variables", size - at, int(count)));
            break;
        }
        Variable variable{firstNumber + n, block[at], 0, {}};
        if (variable.kind == kIntKind) {
            // One byte of kind and four of value.
            if (size - at < 5) {
                stop(format("variable %d: an integer cut short", int(variable.number)));
                break;
            }
            variable.integer = int32_t(loadU32(block + at + 1));
            at += 5;
        } else if (variable.kind == kStringKind) {
            // A two-byte length, low byte first: 04 01 means 260. With fewer than three bytes left
            // it is taken as 0 without being read, and the next test refuses the variable.
            const size_t length = size - at >= 3 ? size_t(block[at + 1]) | size_t(block[at + 2]) << 8 : 0;
            // Compared by subtraction from what is left, after the test for three bytes, so that
            // neither side can wrap below zero.
            if (size - at < 3 || size - at - 3 < length) {
                stop(format("variable %d: a text cut short", int(variable.number)));
                break;
            }
            variable.text.assign(reinterpret_cast<const char *>(block + at + 3), length);
            at += 3 + length;
        } else {
            stop(format("variable %d: unknown kind %u", int(variable.number), unsigned(variable.kind)));
            break;
        }
        listing.variables.push_back(std::move(variable));
    }
    return listing;
}

namespace {
// The options into command and the other words into words, in their order. False when the
// options alone decide: help, the version, or an option that cannot be used (command->error).
bool readOptions(const std::vector<std::string> &arguments, bool slashHelp, ToolCommand *command,
                 std::vector<std::string> *words) {
    bool optionsEnd = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &word = arguments[i];
        // A dash with a digit after it is a word and not an option, so "show -1" is answered with
        // "no slot -1" from readSlot.
        const bool negative = word.size() > 1 && word[0] == '-' && word[1] >= '0' && word[1] <= '9';
        if (optionsEnd || word.empty() || word[0] != '-' || word == "-" || negative) {
            // Without slashHelp "/?" is an ordinary word, and so it is after "--" in either case.
            if (!optionsEnd && slashHelp && word == "/?") {
                command->kind = CommandKind::help;
                return false;
            }
            words->push_back(word);
        } else if (word == "--") {
            optionsEnd = true;
        } else if (word == "--folder" || word.rfind("--folder=", 0) == 0) {
            // "--folder" has 8 characters, so anything longer that got here is the form with "=",
            // whose value starts at 9.
            const bool joined = word.size() > 8;
            // The comma operator sets the error and returns false in one statement; the lines
            // below use the same form.
            if (!joined && i + 1 >= arguments.size()) return command->error = "--folder needs a folder", false;
            // The next argument is taken whatever it looks like, even with a dash in front. When
            // the option is repeated, the last folder counts.
            command->folder = joined ? word.substr(9) : arguments[++i];
            // Catches both "--folder=" and a separate empty argument.
            if (command->folder.empty()) return command->error = "--folder needs a folder", false;
        } else if (word == "--json") {
            command->json = true;
        } else if (word == "--dry-run") {
            command->dryRun = true;
        } else if (word == "--force") {
            command->force = true;
        } else if (word == "--help" || word == "-h") {
            // Returns at once, so errors in later arguments do not matter; an error in an earlier
            // one has already won.
            command->kind = CommandKind::help;
            return false;
        } else if (word == "--version") {
            command->kind = CommandKind::version;
            return false;
        } else {
            return command->error = "unknown option " + word, false;
        }
    }
    return true;
}

// Why the words and options do not make a command, or empty: the verb, how many words it takes,
// and the options only some verbs take.
std::string wordsError(const std::vector<std::string> &words, const ToolCommand &command) {
    if (words.empty()) return "no command given";
    const std::string &verb = words[0];
    const bool named =
        verb == "list" || verb == "show" || verb == "verify" || verb == "backup" || verb == "restore" || verb == "help";
    if (!named) return "unknown command " + verb;
    // Counts the verb itself, so "show 3" is 2 words and "list" is 1.
    const size_t wanted = verb == "show" || verb == "backup" || verb == "restore" ? 2 : 1;
    // help is let through with any number of words.
    if (words.size() != wanted && verb != "help")
        return words.size() < wanted ? verb + " needs " + (verb == "show" ? "a slot" : "a folder")
                                     : "too many arguments for " + verb;
    if (command.json && verb != "show" && verb != "list" && verb != "verify")
        return "--json goes with list, show and verify";
    // With both options given, the message names --dry-run.
    if ((command.dryRun || command.force) && verb != "restore")
        return std::string(command.dryRun ? "--dry-run" : "--force") + " goes with restore only";
    return {};
}

// Meant for a verb that wordsError has let through, so the last line stands for "help" and not for
// an unknown word.
CommandKind kindOfVerb(const std::string &verb) {
    if (verb == "list") return CommandKind::list;
    if (verb == "show") return CommandKind::show;
    if (verb == "verify") return CommandKind::verify;
    if (verb == "backup") return CommandKind::backup;
    if (verb == "restore") return CommandKind::restore;
    return CommandKind::help;
}

// show's SLOT: a file's number (VESK<SLOT>.SAV) or auto:K. False for anything else.
bool readSlot(const std::string &slot, ToolCommand *command) {
    const bool automatic = slot.rfind("auto:", 0) == 0;
    const std::string digits = automatic ? slot.substr(5) : slot;
    char *end = nullptr;
    // strtol would also take leading blanks and signs; asking for a digit first refuses " 5" and
    // "+5". When this is false, end stays null and is not looked at.
    const bool number = !digits.empty() && digits[0] >= '0' && digits[0] <= '9';
    const long value = number ? strtol(digits.c_str(), &end, 10) : -1;
    bool known = number && *end == 0;
    // Where long has 64 bits, 4294967296 would become slot 0 when narrowed; comparing with the
    // narrowed value refuses it. An automatic number is checked against kAutoSlots, which
    // autoSlotAt needs for its index.
    if (known) known = automatic ? value < kAutoSlots : value == long(int32_t(value)) && isSlot(int32_t(value));
    if (!known) return false;
    // An index by age, not a file number; which file it means depends on the folder, and
    // autoSlotAt finds out.
    if (automatic) command->autoIndex = int32_t(value);
    else command->slot = int32_t(value);
    return true;
}
} // namespace

// Options are read first, wherever they stand among the words, then the words are checked as a
// whole and the verb's own argument last. A bad slot leaves kind at show with error set, so error
// has to be looked at before kind.
ToolCommand parseArguments(const std::vector<std::string> &arguments, bool slashHelp) {
    ToolCommand command;
    std::vector<std::string> words;
    if (!readOptions(arguments, slashHelp, &command, &words)) return command;
    command.error = wordsError(words, command);
    if (!command.error.empty()) return command;
    command.kind = kindOfVerb(words[0]);
    if (command.kind == CommandKind::backup || command.kind == CommandKind::restore) command.dir = words[1];
    if (command.kind == CommandKind::show && !readSlot(words[1], &command))
        command.error = "no slot " + words[1] + " (files 0 to 9 and 1000 to 1009, or auto:0 to auto:9 for the " +
                        "game's automatic numbers 1000 to 1009, oldest first)";
    return command;
}

// The slot numbers and exit codes are written out here and not built from the constants, as they
// are in the message of parseArguments, so a change to them has to be made in the texts too.
std::string usageText() {
    return "vesk-saves: the saved games of VESK\n"
           "  vesk-saves [--folder=SAVES] list [--json]     the slots, their labels, the system saves, settings\n"
           "  vesk-saves [--folder=SAVES] show SLOT [--json]\n"
           "                          the variables of a slot: its file's number (0-9, 1000-1009) or\n"
           "                          auto:K, the game's automatic number 1000+K (the K-th oldest)\n"
           "  vesk-saves [--folder=SAVES] verify [--json]   checks every save file\n"
           "  vesk-saves [--folder=SAVES] backup BACKUP     copies the save files into BACKUP, a new or empty\n"
           "                          folder, keeping their times\n"
           "  vesk-saves [--folder=SAVES] restore BACKUP [--dry-run] [--force]\n"
           "                          writes a checked backup back (not while VESK.exe runs); the files it\n"
           "                          replaces are kept in BACKUP-replaced-DATE beside it; --dry-run only\n"
           "                          says what it would do, --force restores a backup with problems\n"
           "  vesk-saves --version\n"
           "SAVES is the save folder; without --folder, the one VESK.exe uses (Windows only).\n"
           "BACKUP is a folder of your own, never the save folder. \"--\" ends the options.\n"
           "Exit codes: 0 all well; 1 verify found problems, or a backup or restore left files out;\n"
           "2 input or output that cannot be used.\n";
}

std::string versionText() {
    // Joined by the compiler, so VESK_SAVES_VERSION must be a string literal.
    return "vesk-saves " VESK_SAVES_VERSION "\n";
}

// index must be 0 to kAutoSlots - 1. It builds the same table as listReport, so auto:K here is the
// file listed beside auto:K there. The slot given back may hold no save; showReport deals with
// that.
int32_t autoSlotAt(const FolderImage &folder, int32_t index) {
    SlotProbe automatic[kAutoSlots];
    for (int32_t i = 0; i < kAutoSlots; ++i) automatic[i] = probeOf(findFile(folder, slotName(kFirstAutoSlot + i)));
    SlotCatalogue catalogue{};
    buildAutoTable(automatic, catalogue);
    return catalogue.autoSlots[index].slotNumber;
}

namespace {
// Fields that do not apply are left out instead of being null. "present" tells of the file,
// "saved" of what the catalogue made of it, so a file too short for a save is present but not
// saved.
nlohmann::ordered_json slotJson(int32_t slot, const SlotEntry &entry, const FolderImage &folder) {
    nlohmann::ordered_json item;
    item["file"] = slotName(slot);
    item["slot"] = slot;
    const FolderFile *file = findFile(folder, slotName(slot));
    item["present"] = file != nullptr;
    item["saved"] = bool(entry.inUse);
    if (entry.inUse) item["label"] = entry.label;
    if (file) item["bytes"] = file->size;
    if (file && !unusable(*file).empty()) item["problem"] = unusable(*file);
    // headerValues needs a whole header in bytes. A file that is merely too long can pass, and
    // then has both a "problem" and a "header".
    if (file && entry.inUse && file->problem.empty() && file->bytes.size() >= kSlotHeaderSize) {
        int32_t values[2];
        headerValues(*file, values);
        item["header"] = {values[0], values[1]};
    }
    item["thumbnail"] = findFile(folder, pictureName(slot)) != nullptr;
    return item;
}

// A file of the folder by the path a player would give it.
std::string logPath(const FolderImage &folder, const std::string &name) {
    if (folder.location.empty()) return name;
    const char last = folder.location.back();
    // Adds the separator only where the folder does not already end in one; either slash counts.
    return folder.location + (last == '/' || last == '\\' ? "" : folder.separator) + name;
}

Report listJson(const FolderImage &folder, const SlotCatalogue &catalogue) {
    nlohmann::ordered_json document;
    if (!folder.location.empty()) document["folder"] = folder.location;
    nlohmann::ordered_json manual = nlohmann::ordered_json::array(), automatic = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < kManualSlots; ++i) manual.push_back(slotJson(i, catalogue.manualSlots[i], folder));
    for (int32_t k = 0; k < kAutoSlots; ++k) {
        nlohmann::ordered_json item = slotJson(catalogue.autoSlots[k].slotNumber, catalogue.autoSlots[k], folder);
        item["auto"] = kFirstAutoSlot + k; // the game's number: the k-th oldest
        automatic.push_back(std::move(item));
    }
    document["manual"] = std::move(manual);
    document["newest"] = catalogue.newestManual;
    document["automatic"] = std::move(automatic);
    // null when every automatic name is taken by something that is no file.
    if (catalogue.nextAuto < 0) document["nextAutomatic"] = nullptr;
    else document["nextAutomatic"] = catalogue.autoSlots[catalogue.nextAuto].slotNumber;
    nlohmann::ordered_json systems = nlohmann::ordered_json::array();
    for (const std::string &name : saveSetNames())
        if (name.rfind("VESKSYS", 0) == 0 || name.rfind("VESKSUB", 0) == 0)
            if (const FolderFile *file = findFile(folder, name)) {
                nlohmann::ordered_json item{{"file", name}, {"bytes", file->size}};
                if (!unusable(*file).empty()) item["problem"] = unusable(*file);
                systems.push_back(std::move(item));
            }
    document["systemSaves"] = std::move(systems);
    nlohmann::ordered_json earlier = nlohmann::ordered_json::array();
    for (const EarlierPair &pair : earlierPairs(folder)) {
        nlohmann::ordered_json item{{"generation", pair.generation}, {"files", {pair.systemName, pair.subName}}};
        if (!pairDate(pair).empty()) item["date"] = pairDate(pair);
        item["state"] = stateKey(pair.state);
        if (!pair.reason.empty()) item["reason"] = pair.reason;
        earlier.push_back(std::move(item));
    }
    document["earlierPairs"] = std::move(earlier);
    nlohmann::ordered_json logs = nlohmann::ordered_json::array();
    for (const std::string &name : logNames())
        if (const FolderFile *file = findFile(folder, name))
            logs.push_back({{"file", name}, {"path", logPath(folder, name)}, {"bytes", file->size}});
    document["log"] = std::move(logs);
    // Missing and unusable settings both leave the "settings" field out.
    if (const FolderFile *settings = findFile(folder, kSettingsFileName); settings && unusable(*settings).empty()) {
        const uint8_t *bytes = settings->bytes.data();
        const size_t size = settings->bytes.size();
        const Options used = decodeSettingsImage(bytes, size);
        document["settings"] = {{"stored",
                                 {storedSetting(bytes, size, 0), storedSetting(bytes, size, 1),
                                  storedSetting(bytes, size, 2), storedSetting(bytes, size, 3)}},
                                {"used", {used.screenMode, used.bgmMode, used.voiceMode, used.colorDepth}}};
    }
    // With the replace handler, text that is not valid UTF-8, in a path for example, becomes
    // replacement characters; by default the library would throw.
    return {document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n", "", 0};
}
} // namespace

Report listReport(const FolderImage &folder, bool json) {
    SlotProbe manual[kManualSlots], automatic[kAutoSlots];
    for (int32_t i = 0; i < kManualSlots; ++i) manual[i] = probeOf(findFile(folder, slotName(i)));
    for (int32_t i = 0; i < kAutoSlots; ++i) automatic[i] = probeOf(findFile(folder, slotName(kFirstAutoSlot + i)));
    // One catalogue is filled by both builders, each from its own probes, before either form of
    // the report reads it.
    SlotCatalogue catalogue{};
    buildManualTable(manual, catalogue);
    buildAutoTable(automatic, catalogue);

    Report report;
    // Leaves before any text is made; both forms read the same catalogue, so they agree on order
    // and labels.
    if (json) return listJson(folder, catalogue);
    if (!folder.location.empty()) report.out += "Save folder " + folder.location + "\n";
    report.out += format("Manual slots%s\n", catalogue.newestManual >= 0 ? "" : " (none saved)");
    // The widths repeat those in slotLine and must change with them. The heading is used twice,
    // the second time behind the auto:K column.
    const std::string columns =
        format("  %-4s  %-18s  %11s %11s  %15s  %s\n", "slot", "label", "4352", "4353", "size", "picture");
    report.out += columns;
    for (int32_t i = 0; i < kManualSlots; ++i) report.out += slotLine(i, catalogue.manualSlots[i], folder);
    if (catalogue.newestManual >= 0) report.out += format("  newest: slot %d\n", int(catalogue.newestManual));
    // The game's own numbers of the automatic slots (1000 + K for the K-th oldest) beside the files'.
    report.out += "Automatic slots, oldest first: the game's number auto:K is its 1000+K\n  auto:K" + columns;
    for (int32_t k = 0; k < kAutoSlots; ++k)
        report.out +=
            format("  auto:%d", int(k)) + slotLine(catalogue.autoSlots[k].slotNumber, catalogue.autoSlots[k], folder);
    if (catalogue.nextAuto < 0) {
        report.out += "  no automatic save can be made: something that is no file has every automatic slot's name\n";
    } else {
        const int32_t next = catalogue.autoSlots[catalogue.nextAuto].slotNumber;
        report.out += format("  the next automatic save goes to slot %d\n", int(next));
    }
    report.out += "System saves\n";
    report.out += systemLine(folder, kSystemFileName, true);
    report.out += systemLine(folder, kSubFileName, false);
    for (const std::string &name : keptAsideNames())
        if (const FolderFile *file = findFile(folder, name))
            report.out += format("  %-12s %9llu bytes  kept aside, never read by the game%s\n", name.c_str(),
                                 (unsigned long long)file->size, file->problem.empty() ? "" : " (cannot be read)");
    report.out += earlierLines(folder);
    const FolderFile *settings = findFile(folder, kSettingsFileName);
    // Without a settings file there is no Settings section at all; one that cannot be used gets
    // the reason in place of values.
    if (settings && !unusable(*settings).empty()) {
        report.out += format("Settings\n  %-12s not read: %s\n", kSettingsFileName, unusable(*settings).c_str());
    } else if (settings) {
        const uint8_t *bytes = settings->bytes.data();
        const size_t size = settings->bytes.size();
        const Options used = decodeSettingsImage(bytes, size);
        // Two lines: what is stored, and what the decoder makes of it. They differ where an option
        // is unknown or missing.
        report.out +=
            format("Settings\n  %-12s %9zu bytes  screen %d, music %d, voice %d, depth %d\n", kSettingsFileName, size,
                   int(storedSetting(bytes, size, 0)), int(storedSetting(bytes, size, 1)),
                   int(storedSetting(bytes, size, 2)), int(storedSetting(bytes, size, 3))) +
            format("  %-12s %9s        the game uses screen %d, music %d, voice %d, depth %d\n", "", "",
                   int(used.screenMode), int(used.bgmMode), int(used.voiceMode), int(used.colorDepth));
    }
    report.out += "Log (send VESK.LOG with a report of a problem)\n";
    bool logged = false;
    for (const std::string &name : logNames())
        if (const FolderFile *file = findFile(folder, name)) {
            report.out += format("  %-12s %9llu bytes  %s\n", name.c_str(), (unsigned long long)file->size,
                                 logPath(folder, name).c_str());
            logged = true;
        }
    // The path is printed even without a log, to show where one would be.
    if (!logged) report.out += format("  %-12s none yet       %s\n", kLogName, logPath(folder, kLogName).c_str());
    return report;
}

namespace {
// A slot file as show lists it: unscrambled, or why it cannot be (a line for the error output).
struct ShownSlot {
    // file points into the folder and is null when the slot has none. The image may be read only
    // when error is empty: before that it can be missing or refused by the decoder.
    std::string name;
    const FolderFile *file = nullptr;
    std::vector<uint8_t> image; // plain header and block
    size_t blockSize = 0;
    std::string error;
};

ShownSlot readShownSlot(const FolderImage &folder, int32_t slot) {
    ShownSlot shown;
    shown.name = slotName(slot);
    shown.file = findFile(folder, shown.name);
    const char *name = shown.name.c_str();
    if (!shown.file) {
        shown.error = format("vesk-saves: slot %d holds no save (%s is not there)\n", int(slot), name);
    } else if (!unusable(*shown.file).empty()) {
        shown.error = format("vesk-saves: %s: %s\n", name, unusable(*shown.file).c_str());
    } else {
        // Decoded in place, so the copy ends up plain while the folder's bytes stay as stored.
        shown.image = shown.file->bytes;
        const SlotImage decoded = decodeSlotImage(shown.image.data(), shown.image.size());
        shown.blockSize = decoded.blockSize;
        if (decoded.verdict != ImageVerdict::accepted)
            shown.error = format("vesk-saves: %s cannot be read: %s (%zu bytes)\n", name, verdictText(decoded.verdict),
                                 shown.file->bytes.size());
    }
    return shown;
}

std::string variablesJson(int32_t slot, const ShownSlot &shown, const int32_t values[2],
                          const VariableListing &listing) {
    nlohmann::ordered_json document;
    document["slot"] = slot;
    document["file"] = shown.name;
    document["bytes"] = shown.file->size;
    document["header"] = {values[0], values[1]};
    nlohmann::ordered_json variables = nlohmann::ordered_json::array();
    for (const Variable &variable : listing.variables) {
        nlohmann::ordered_json entry;
        entry["number"] = variable.number;
        if (variable.kind == kIntKind) {
            entry["kind"] = "integer";
            entry["value"] = variable.integer;
        } else {
            entry["kind"] = "string";
            // JSON has to be UTF-8, so the stored bytes are converted, but not escaped, which dump
            // does.
            entry["value"] = utf8OfCp932(variable.text);
        }
        variables.push_back(std::move(entry));
    }
    document["variables"] = std::move(variables);
    document["complete"] = listing.complete;
    // The byte given counts from the start of the file, as in the error line of showReport:
    // stopOffset is within the block, so the header's size is added.
    if (!listing.complete)
        document["stopped"] = {{"byte", kSlotHeaderSize + listing.stopOffset}, {"reason", listing.stopReason}};
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// The text and its closing quotation mark are appended outside format, which would cut a long
// string at 511 characters and lose the end of the line.
std::string variablesText(const ShownSlot &shown, const int32_t values[2], const VariableListing &listing) {
    std::string out =
        format("%s: %zu variable%s, header values %d and %d\n", shown.name.c_str(), listing.variables.size(),
               listing.variables.size() == 1 ? "" : "s", int(values[0]), int(values[1]));
    for (const Variable &variable : listing.variables) {
        if (variable.kind == kIntKind)
            out += format("  %-5d integer  %d\n", int(variable.number), int(variable.integer));
        else
            out +=
                format("  %-5d string   \"", int(variable.number)) + escapedText(utf8OfCp932(variable.text)) + "\"\n";
    }
    return out;
}
} // namespace

Report showReport(const FolderImage &folder, int32_t slot, bool json) {
    const ShownSlot shown = readShownSlot(folder, slot);
    // Nothing goes to the output in this case, so a program reading JSON gets no half document.
    if (!shown.error.empty()) return {"", shown.error, 2};
    const VariableListing listing =
        listVariables(shown.image.data() + kSlotHeaderSize, shown.blockSize, kSlotFirst, kSlotCount);
    // Read straight from the image, which decodeSlotImage has already made plain; headerValues is
    // for stored bytes and would unscramble them once more.
    const int32_t values[2] = {int32_t(loadU32(shown.image.data() + 8)), int32_t(loadU32(shown.image.data() + 12))};
    Report report;
    report.out = json ? variablesJson(slot, shown, values, listing) : variablesText(shown, values, listing);
    // What could be listed is still printed. The reason goes to the error output beside it, and
    // the exit code marks the result as incomplete.
    if (!listing.complete) {
        report.err = format("vesk-saves: %s: the listing stops at byte %zu: %s\n", shown.name.c_str(),
                            kSlotHeaderSize + listing.stopOffset, listing.stopReason.c_str());
        report.exitCode = 2;
    }
    return report;
}

namespace {
using Findings = std::vector<Finding>;

// Counts toward the exit code of verify, which a note does not.
void addProblem(Findings *findings, const char *kind, const std::string &file, const std::string &text) {
    findings->push_back({true, kind, file, text});
}

// For what a player may want to know but that leaves the exit code at 0.
void addNote(Findings *findings, const char *kind, const std::string &file, const std::string &text) {
    findings->push_back({false, kind, file, text});
}

// Of a file that unusable() refuses: it cannot be read, or is longer than the game reads.
const char *unusableKind(const FolderFile &file, const char *unreadable, const char *oversized) {
    // Asks only about problem, so it is right only for a file that unusable() has already refused.
    return file.problem.empty() ? oversized : unreadable;
}

// Called for refused images only. accepted is listed so that the switch names each verdict.
const char *systemVerdictKind(ImageVerdict verdict) {
    switch (verdict) {
    case ImageVerdict::tooShort: return "systemSaveTooShort";
    case ImageVerdict::tooLong: return "systemSaveOversized";
    case ImageVerdict::notVariables:
    case ImageVerdict::accepted: break;
    }
    return "systemSaveNotVariables";
}

// VESKSYS.SAV and VESKSUB.SAV as host function 0 loads them; a carried trailer difference is no fault.
void checkSystemSaves(const FolderImage &folder, Findings *findings) {
    // The flag picks both the file and the way it is decoded: VESKSYS.SAV first, with a trailer,
    // then VESKSUB.SAV without.
    for (bool withTrailer : {true, false}) {
        const char *name = withTrailer ? kSystemFileName : kSubFileName;
        const FolderFile *file = findFile(folder, name);
        // A missing file is no finding here; checkEarlierPairs notes it if there was a pair to
        // fall back on.
        if (!file) continue;
        // Comes before unusable(), so that an entry which is no file is reported as in the way,
        // with the advice to move it, and not as unreadable.
        if (file->notFile) {
            findings->push_back(blockingProblem(*file));
            continue;
        }
        if (!unusable(*file).empty()) {
            addProblem(findings, unusableKind(*file, "systemSaveUnreadable", "systemSaveOversized"), name,
                       format("%s is not loaded by the game: %s", name, unusable(*file).c_str()));
            continue;
        }
        std::vector<uint8_t> image = file->bytes;
        const SystemImage decoded = decodeSystemImage(image.data(), image.size(), withTrailer);
        if (decoded.verdict != ImageVerdict::accepted) {
            addProblem(findings, systemVerdictKind(decoded.verdict), name,
                       format("%s (%llu bytes) is not loaded by the game: %s", name, (unsigned long long)file->size,
                              verdictText(decoded.verdict)));
        } else if (withTrailer && decoded.memory.loadedTrailer != decoded.memory.loadedChecksum) {
            // Carried on purpose from one write to the next: not a fault.
            addNote(findings, "trailerDifference", name,
                    format("%s: its trailer differs from its checksum by %d, which every write carries on", name,
                           int(int32_t(decoded.memory.loadedTrailer - decoded.memory.loadedChecksum))));
        }
    }
}

// The earlier pairs as host function 0 would fall back on them: the pair it will load instead of
// the current one, if any, is given back.
std::optional<EarlierPair> checkEarlierPairs(const FolderImage &folder, Findings *findings) {
    const std::vector<EarlierPair> pairs = earlierPairs(folder);
    std::optional<EarlierPair> fallback;
    // Copied, since the pointer leads into pairs, which ends with this function. The FolderFile
    // pointers inside the copy still lead into folder.
    if (const EarlierPair *usable = newestUsable(pairs)) fallback = *usable;
    auto named = [](const EarlierPair &pair) {
        const std::string date = pairDate(pair);
        return (date.empty() ? "" : "of " + date + " ") + "(" + pair.systemName + ", " + pair.subName + ")";
    };
    // fallback survives only this first case. In the other two it is reset, so the caller and the
    // JSON see a pair only when the game will really load it.
    if (fallback && currentPairDamaged(folder)) {
        addNote(findings, "fallback", "",
                "the game will load the earlier system saves " + named(*fallback) + " instead");
    } else if (fallback && !findFile(folder, kSystemFileName)) {
        // Deleted to start afresh, perhaps: the game never brings a missing file back.
        addNote(findings, "freshStart", "",
                std::string(kSystemFileName) + " is missing, so the game starts afresh: it does not load the earlier " +
                    "system saves " + named(*fallback));
        fallback.reset();
    } else {
        fallback.reset();
    }
    for (const EarlierPair &pair : pairs)
        if (pair.state != EarlierState::usable)
            addNote(findings, "earlierPairUnusable", "",
                    "the earlier system saves " + pair.systemName + " and " + pair.subName +
                        " are no pair to fall back on: " + pair.reason);
    // Added beside the note above, not instead of it: the note says that the pair is no use, this
    // problem says what stands in the way.
    for (const std::string &name : earlierCopyNames())
        if (const FolderFile *file = findFile(folder, name); file && file->notFile)
            findings->push_back(blockingProblem(*file));
    return fallback;
}

void checkSlotFile(const FolderImage &folder, int32_t slot, Findings *findings) {
    const std::string name = slotName(slot);
    const FolderFile *file = findFile(folder, name);
    if (!file) return;
    if (file->notFile) {
        findings->push_back(blockingProblem(*file));
        return;
    }
    if (!unusable(*file).empty()) {
        addProblem(findings, unusableKind(*file, "slotUnreadable", "slotOversized"), name,
                   format("%s holds no game the game can load: %s", name.c_str(), unusable(*file).c_str()));
        return;
    }
    std::vector<uint8_t> image = file->bytes;
    const SlotImage decoded = decodeSlotImage(image.data(), image.size());
    if (decoded.verdict != ImageVerdict::accepted) {
        addProblem(findings,
                   decoded.verdict == ImageVerdict::tooShort  ? "slotTooShort"
                   : decoded.verdict == ImageVerdict::tooLong ? "slotOversized"
                                                              : "slotUndecodable",
                   name,
                   format("%s (%llu bytes) holds no game: %s", name.c_str(), (unsigned long long)file->size,
                          verdictText(decoded.verdict)));
        // The block's size is used only after an accepted verdict, so the variables are not tried
        // here.
        return;
    }
    const VariableListing listing =
        listVariables(image.data() + kSlotHeaderSize, decoded.blockSize, kSlotFirst, kSlotCount);
    // A slot the decoder accepts can still be a problem, because the decoder's verdict and this
    // walk through all its variables are separate tests.
    if (!listing.complete)
        addProblem(findings, "slotUndecodable", name,
                   format("%s cannot be decoded at byte %zu: %s", name.c_str(), kSlotHeaderSize + listing.stopOffset,
                          listing.stopReason.c_str()));
}

void checkThumbnail(const FolderImage &folder, int32_t slot, Findings *findings) {
    const std::string picture = pictureName(slot);
    const FolderFile *file = findFile(folder, picture);
    if (!file) return;
    // Taken early, but read only in the last branch, after the exact size has been confirmed;
    // offsets 18 and 22 are then inside the file.
    const uint8_t *bytes = file->bytes.data();
    if (file->notFile) {
        findings->push_back(blockingProblem(*file));
    } else if (!file->problem.empty()) {
        addProblem(findings, "thumbnailUnreadable", picture,
                   format("%s cannot be read: %s", picture.c_str(), file->problem.c_str()));
    } else if (file->size != kThumbnailFileSize) {
        addProblem(findings, "thumbnailWrongSize", picture,
                   format("%s is %llu bytes, not the %zu of a %d x %d picture", picture.c_str(),
                          (unsigned long long)file->size, kThumbnailFileSize, int(kThumbnailWidth),
                          int(kThumbnailHeight)));
    } else if (int32_t(loadU32(bytes + 18)) != kThumbnailWidth || int32_t(loadU32(bytes + 22)) != kThumbnailHeight) {
        // Catches a picture that has the right number of bytes but another shape, such as width
        // and height exchanged. Both are read as signed, so a negative height is refused and shown
        // as negative.
        addProblem(findings, "thumbnailWrongDimensions", picture,
                   format("%s is %d x %d, not %d x %d", picture.c_str(), int(int32_t(loadU32(bytes + 18))),
                          int(int32_t(loadU32(bytes + 22))), int(kThumbnailWidth), int(kThumbnailHeight)));
    }
}

void checkSettings(const FolderImage &folder, Findings *findings) {
    const FolderFile *settings = findFile(folder, kSettingsFileName);
    if (!settings) return;
    if (settings->notFile) {
        findings->push_back(blockingProblem(*settings));
    } else if (!settings->problem.empty()) {
        addProblem(findings, "settingsUnreadable", kSettingsFileName,
                   format("%s cannot be read: %s", kSettingsFileName, settings->problem.c_str()));
    } else if (settings->size != kSettingsFileSize) {
        addProblem(findings, "settingsWrongSize", kSettingsFileName,
                   format("%s is %llu bytes, not %zu: the game reads %s", kSettingsFileName,
                          (unsigned long long)settings->size, kSettingsFileSize,
                          settings->size < kSettingsFileSize ? "what is missing as unset" : "its first 16 alone"));
    }
    // Not part of the chain above: a file of the wrong size is readable, so its values are checked
    // too and it can give two findings. An unreadable one has nothing to compare.
    if (settings->problem.empty())
        if (const std::string unknown = unknownSettings(settings->bytes); !unknown.empty())
            addProblem(findings, "settingsUnknownValues", kSettingsFileName, unknown);
}

// The file's mere presence is the problem, whether or not it can be read, so verify returns 1 for
// as long as one is in the folder.
void checkKeptAside(const FolderImage &folder, Findings *findings) {
    for (const std::string &name : keptAsideNames())
        if (const FolderFile *file = findFile(folder, name))
            addProblem(findings, "keptAside", name,
                       format("%s (%llu bytes) is a system save the game could not read or load, kept aside so that "
                              "nothing was written over it (the game never reads it)%s",
                              name.c_str(), (unsigned long long)file->size,
                              file->problem.empty() ? "" : ("; it cannot be read: " + file->problem).c_str()));
}

void checkCaseClashes(const FolderImage &folder, Findings *findings) {
    // The file field stays empty because the clash is between several names, all given in the
    // text.
    for (const std::string &clash : folder.caseClashes)
        addProblem(findings, "caseClash", "", clash + " differ only in case: the game reads only one of them");
}

void checkScratchFiles(const FolderImage &folder, Findings *findings) {
    // Goes through the folder instead of the known names, so a scratch name that leftoverNames
    // does not list is found too. blockingProblem always fills in a kind here, as the name has
    // passed the scratch test.
    for (const FolderFile &file : folder.files) {
        if (scratchNameOf(file.name.c_str()).kind == ScratchKind::none) continue;
        if (file.notFile) findings->push_back(blockingProblem(file));
        else
            addProblem(findings, "leftoverFile", file.name,
                       file.name + " is left over from a write that did not finish (the game never reads it, and " +
                           "removes it when it next starts)");
    }
}

// The fallback pair points into the folder that was verified, which therefore has to outlive this.
struct Verification {
    Findings findings;
    std::optional<EarlierPair> fallback; // the earlier pair the game will load instead, if any
};

// The order of the calls is the order of the report. Each slot is followed by its own picture, so
// what concerns one save stands together.
Verification verifyFolder(const FolderImage &folder) {
    Verification verification;
    Findings *findings = &verification.findings;
    checkSystemSaves(folder, findings);
    verification.fallback = checkEarlierPairs(folder, findings);
    for (int32_t slot : allSlots()) {
        checkSlotFile(folder, slot, findings);
        checkThumbnail(folder, slot, findings);
    }
    checkSettings(folder, findings);
    checkKeptAside(folder, findings);
    checkCaseClashes(folder, findings);
    checkScratchFiles(folder, findings);
    return verification;
}

size_t problemCount(const Findings &findings) {
    return size_t(std::count_if(findings.begin(), findings.end(), [](const Finding &found) { return found.problem; }));
}

// Problems and notes stay in the order they were found, mixed; only the problems are counted in
// the last line.
std::string verifyText(const FolderImage &folder, const Findings &findings) {
    std::string out;
    if (!folder.location.empty()) out += "Save folder " + folder.location + "\n";
    for (const Finding &found : findings) out += (found.problem ? "problem: " : "note: ") + found.text + "\n";
    const size_t count = problemCount(findings);
    out += count ? format("%zu problem%s found\n", count, count == 1 ? "" : "s") : "no problems found\n";
    return out;
}

// The sentences as before ("problems", "notes"), and beside them each one's kind and file.
std::string verifyJson(const FolderImage &folder, const Verification &verification) {
    nlohmann::ordered_json document;
    if (!folder.location.empty()) document["folder"] = folder.location;
    // One pass for the problems and one for the notes. Within a pass both arrays grow together, so
    // entry i of "problems" and entry i of "problemKinds" are the same finding.
    for (bool problems : {true, false}) {
        nlohmann::ordered_json texts = nlohmann::ordered_json::array(), kinds = nlohmann::ordered_json::array();
        for (const Finding &found : verification.findings) {
            if (found.problem != problems) continue;
            texts.push_back(found.text);
            nlohmann::ordered_json item{{"kind", found.kind}};
            if (!found.file.empty()) item["file"] = found.file;
            item["text"] = found.text;
            kinds.push_back(std::move(item));
        }
        document[problems ? "problems" : "notes"] = std::move(texts);
        document[problems ? "problemKinds" : "noteKinds"] = std::move(kinds);
    }
    // Absent unless the game will load an earlier pair, so the field being there is itself the
    // answer.
    if (const std::optional<EarlierPair> &fallback = verification.fallback) {
        nlohmann::ordered_json item{{"generation", fallback->generation},
                                    {"files", {fallback->systemName, fallback->subName}}};
        if (!pairDate(*fallback).empty()) item["date"] = pairDate(*fallback);
        document["fallback"] = std::move(item);
    }
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
} // namespace

// Drops the fallback pair and with it the pointers into folder; findings hold their own strings
// and can be kept longer.
std::vector<Finding> verifyFindings(const FolderImage &folder) {
    return verifyFolder(folder).findings;
}

Report verifyReport(const FolderImage &folder, bool json) {
    const Verification verification = verifyFolder(folder);
    Report report;
    report.out = json ? verifyJson(folder, verification) : verifyText(folder, verification.findings);
    // Notes alone leave the exit code at 0. The code is taken from the findings and not from the
    // text, so it is the same with and without json.
    report.exitCode = problemCount(verification.findings) ? 1 : 0;
    return report;
}
