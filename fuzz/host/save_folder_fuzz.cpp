// Fuzz target: the save manager over a folder a player was sent, as its platform layers read
// one: arbitrary names, kinds of entries, times and bytes. Every command that reads a folder
// (list, show of each slot, verify, the game's automatic numbers) must end as it promises: exit
// codes of their sets, JSON that parses, verify's count and verdict agreeing, what verify must
// name named, and no byte of a text that a terminal would act on.
//
// Input: entries, for as long as bytes remain (missing bytes read as 0):
//   0    name: below 0x80 the index into the names the tool knows (modulo their count), else a
//        name of (byte - 0x80) bytes that follow
//   1    bit 0: its time could be read; bit 1: it cannot be read; bit 2: it is a folder, bit 3:
//        another entry that is no file; bit 4: its name clashes in case with another
//   2    last write (8 bytes), then the offset from UTC in quarter hours (1 byte, signed)
//   11   its size (3 bytes); the bytes follow where the game would read them whole (at most what
//        is left), else only the first 16, as the platform layers read them
// An entry whose name came before is left out, as a folder holds each name once.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/host/check.h"
#include "host/saves/slot_save_core.h"
#include "host/saves/stray_files_core.h"
#include "host/settings/settings_core.h"
#include "tools/saves/saves_tool_core.h"

namespace {
// The set, and scratch names of each kind.
std::vector<std::string> knownNames() {
    std::vector<std::string> names = saveSetNames();
    for (const char *scratch :
         {"VESK0003.SA~", "VESK0003.S2~", "VESKSYS.SA~", "VESK.I~", "VESK0003.SAV.tmp", "VES1A2B.TMP"})
        names.push_back(scratch);
    return names;
}

FolderImage folderFrom(Input &in) {
    static const std::vector<std::string> known = knownNames();
    FolderImage folder;
    while (in.at < in.size) {
        FolderFile file;
        const uint8_t pick = in.byte();
        if (pick < 0x80) {
            file.name = known[pick % known.size()];
        } else {
            const std::vector<uint8_t> name = in.take(pick - 0x80u);
            file.name.assign(name.begin(), name.end());
        }
        file.diskName = file.name;
        const uint8_t flags = in.byte();
        const uint64_t written = in.wide(8);
        const int64_t offset = int64_t(int8_t(in.byte())) * 15 * 600000000ll;
        const uint64_t size = in.wide(3);
        if (flags & 1) {
            file.timeRead = true;
            file.writeTime = written;
            file.localTime = uint64_t(int64_t(written) + offset);
            file.civil = civilOfFileTime(file.localTime);
        }
        if (flags & 12) {
            // No file: no time, no bytes.
            file.notFile = true;
            file.problem = flags & 4 ? "it is a folder" : "it is not a regular file";
            file.timeRead = false;
        } else if (flags & 2) {
            file.problem = "held by another program";
        } else {
            file.size = size;
            file.whole = size <= readLimit(file.name);
            file.bytes = in.take(size_t(file.whole ? size : (size < kSlotHeaderSize ? size : kSlotHeaderSize)));
            if (file.whole) file.size = file.bytes.size();
        }
        // Clashes are of the set's names, in letters of other case.
        if ((flags & 16) && pick < 0x80) folder.caseClashes.push_back(file.name + " and " + file.name);
        if (!findFile(folder, file.name)) folder.files.push_back(std::move(file));
    }
    return folder;
}

// No control character but the line ends, no C1 control in UTF-8: a terminal acts on none.
bool harmless(const std::string &text) {
    for (size_t at = 0; at < text.size(); ++at) {
        const uint8_t byte = uint8_t(text[at]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
        if (byte == 0xC2 && at + 1 < text.size() && uint8_t(text[at + 1]) >= 0x80 && uint8_t(text[at + 1]) <= 0x9F)
            return false;
    }
    return true;
}

bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

size_t count(const std::string &text, const std::string &part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}
// What verify promises to name: every scratch file of the game's, every entry that is no file at
// a name the game keeps or writes through (as what it blocks), settings the game does not know.
void checkFindings(const FolderImage &folder, const std::string &out) {
    const std::vector<std::string> set = saveSetNames(), aside = keptAsideNames();
    auto among = [](const std::vector<std::string> &names, const std::string &name) {
        for (const std::string &other : names)
            if (other == name) return true;
        return false;
    };
    for (const FolderFile &file : folder.files) {
        const bool scratch = scratchNameOf(file.name.c_str()).kind != ScratchKind::none;
        if (scratch) FUZZ_REQUIRE(out.find("problem: " + file.name + " ") != std::string::npos);
        if (file.notFile && (scratch || (among(set, file.name) && !among(aside, file.name))))
            FUZZ_REQUIRE(out.find("problem: " + file.name + " blocks ") != std::string::npos ||
                         out.find("problem: " + file.name + " stands at ") != std::string::npos);
    }
    // The options whose four bytes are there, of the first 16, which the game reads.
    const FolderFile *settings = findFile(folder, "VESK.ID");
    if (!settings || !settings->problem.empty()) return;
    const Options used = decodeSettingsImage(settings->bytes.data(), settings->bytes.size());
    const int32_t values[] = {used.screenMode, used.bgmMode, used.voiceMode, used.colorDepth};
    bool known = true;
    for (int32_t i = 0; i < int32_t(kSettingsCount) && 4 * size_t(i) + 4 <= settings->bytes.size(); ++i)
        known = known && storedSetting(settings->bytes.data(), settings->bytes.size(), i) == values[i];
    FUZZ_REQUIRE(known == (out.find("problem: VESK.ID holds values the game does not know") == std::string::npos));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size, 0};
    const FolderImage folder = folderFrom(in);

    for (bool json : {false, true}) {
        const Report list = listReport(folder, json);
        FUZZ_REQUIRE(list.exitCode == 0 && list.err.empty() && endsWith(list.out, "\n"));
        if (json) FUZZ_REQUIRE(nlohmann::json::accept(list.out));
        else FUZZ_REQUIRE(harmless(list.out));

        const Report verify = verifyReport(folder, json);
        FUZZ_REQUIRE(verify.exitCode == 0 || verify.exitCode == 1);
        if (json) {
            FUZZ_REQUIRE(nlohmann::json::accept(verify.out));
            const nlohmann::json document = nlohmann::json::parse(verify.out, nullptr, false);
            FUZZ_REQUIRE(document.contains("problems") && document.at("problems").is_array());
            FUZZ_REQUIRE(document.at("problems").empty() == (verify.exitCode == 0));
        } else {
            FUZZ_REQUIRE(harmless(verify.out));
            const size_t problems = count(verify.out, "\nproblem: ") + (verify.out.rfind("problem: ", 0) == 0);
            FUZZ_REQUIRE(endsWith(verify.out, problems == 0   ? "no problems found\n"
                                              : problems == 1 ? "\n1 problem found\n"
                                                              : "\n" + std::to_string(problems) + " problems found\n"));
            FUZZ_REQUIRE((problems > 0) == (verify.exitCode == 1));
            checkFindings(folder, verify.out);
        }

        for (int32_t slot = 0; slot < kFirstAutoSlot + kAutoSlots; ++slot) {
            if (!isManualSlot(slot) && !isAutoSlot(slot)) continue;
            const Report show = showReport(folder, slot, json);
            FUZZ_REQUIRE(show.exitCode == 0 || show.exitCode == 2);
            FUZZ_REQUIRE(show.err.empty() == (show.exitCode == 0));
            FUZZ_REQUIRE(harmless(show.err));
            if (json && !show.out.empty()) FUZZ_REQUIRE(nlohmann::json::accept(show.out));
            if (!json) FUZZ_REQUIRE(harmless(show.out));
        }
    }

    // The game's automatic numbers name each automatic slot once.
    bool seen[kAutoSlots] = {};
    for (int32_t k = 0; k < kAutoSlots; ++k) {
        const int32_t slot = autoSlotAt(folder, k);
        FUZZ_REQUIRE(isAutoSlot(slot) && !seen[slot - kFirstAutoSlot]);
        seen[slot - kFirstAutoSlot] = true;
    }
    return 0;
}
