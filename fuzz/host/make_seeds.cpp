// Writes the seed corpus of the readers' fuzz targets, one folder per target under the folder
// given: files as the host's own writers lay them out, so that the fuzzer starts from images
// that decode. The fixed file images of the saves tests are added by scripts/fuzz.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host/engine/value_blocks_core.h"
#include "host/saves/catalogue_core.h"
#include "host/saves/scrambler.h"
#include "host/saves/slot_save_core.h"
#include "host/saves/system_save_core.h"
#include "host/saves/thumbnail_core.h"
#include "host/settings/settings_core.h"
#include "tests/harness/slot_image.h"

namespace {
using Bytes = std::vector<uint8_t>;
std::string top;
// Set on a failed write and never cleared, so the remaining seeds are still tried and main reports
// once at the end.
bool failed = false;

// The folder given must already exist, since mkdir makes one level only. A target's folder that is
// already there is accepted, because several seeds share it, and opening with "wb" replaces a seed
// of the same name.
void put(const std::string &target, const char *name, const Bytes &bytes) {
    const std::string folder = top + "/" + target;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) failed = true;
    FILE *file = fopen((folder + "/" + name).c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failed = true;
    if (file) fclose(file);
}

void appendU32(Bytes &b, uint32_t v) {
    b.resize(b.size() + 4);
    // The address is taken after the resize, which may move the buffer.
    storeU32(b.data() + b.size() - 4, v);
}

// count variables: integers, with a text every seventh when texts is set.
Bytes variables(int32_t count, int32_t base, bool texts) {
    // An integer takes five bytes and a text seven. With texts set, 12 variables have texts at 3
    // and 10, so the block is 10 * 5 + 2 * 7 = 64 bytes. A text still uses up its index: the
    // integer after it is two steps of 13 above the one before it.
    Bytes block;
    for (int32_t i = 0; i < count; ++i) {
        if (texts && i % 7 == 3) {
            const char text[] = "\x8e\x52\x93\x63"; // two double-byte characters
            block.push_back(kStringKind);
            block.push_back(4);
            block.push_back(0);
            // Four bytes, as the length above says; the literal's closing zero stays out.
            block.insert(block.end(), text, text + 4);
        } else {
            block.push_back(kIntKind);
            appendU32(block, uint32_t(base + i * 13));
        }
    }
    return block;
}

// The block is taken by value because it is scrambled in place. That must come before the block is
// appended, and the trailer is reckoned over the scrambled bytes, from offset 4, past the leading
// value.
Bytes systemImage(Bytes block, uint32_t clock, bool withTrailer, TrailerMemory memory) {
    Bytes file;
    appendU32(file, SaveScrambler::scramble(block.data(), block.size(), clock));
    file.insert(file.end(), block.begin(), block.end());
    if (withTrailer) appendU32(file, systemTrailer(file.data() + 4, block.size(), memory));
    return file;
}

Bytes stringBlock(const char *text) {
    Bytes block(stringBlockSize(strlen(text)));
    writeStringBlock(block.data(), text, strlen(text));
    return block;
}

// 20 probes as catalogue_fuzz reads them, then arguments.
Bytes catalogueInput(uint32_t seed, int filled) {
    Bytes input;
    for (int i = 0; i < 20; ++i) {
        // Manual and automatic slots are filled alike: with filled at 5, probes 0 to 4 and 10 to
        // 14 hold a save. The others still write all their fields, as each probe must take 54
        // bytes or the later ones would be read out of step.
        const bool there = i % 10 < filled;
        input.push_back(there ? 1 : 0);
        input.push_back(there ? uint8_t(kSlotHeaderSize) : 0);
        // The factor of 1 to 3 minutes keeps the times out of slot order and makes some equal, so
        // sorting has work to do: probe 2 lies 2 * 3 = 6 minutes after the base, probe 3 lies 3 *
        // 1 = 3, and probe 6 again 6.
        const uint64_t time = 0x01D9000000000000ull + uint64_t(i % 10) * 600000000ull * (i % 3 + 1);
        for (int b = 0; b < 8; ++b) input.push_back(uint8_t(time >> (8 * b)));
        for (int b = 0; b < 8; ++b) input.push_back(uint8_t((time + 324000000000ull) >> (8 * b)));
        for (int32_t part : {2026, 12, 24, 17, i}) appendU32(input, uint32_t(part));
        Bytes block = variables(2, 90 + i * 3, false);
        Bytes header(kSlotHeaderSize);
        makeSlotHeader(drawSeed(seed + uint32_t(i)), block.data(), block.size(), header.data());
        // No block is passed, so the header alone is scrambled; it is all that a probe carries.
        // The header must be complete by then.
        applySlotStream(header.data(), nullptr, 0);
        input.insert(input.end(), header.begin(), header.end());
    }
    // Numbers inside 0 to 9 and 1000 to 1009, at their ends and just beyond them.
    for (int32_t n : {-1, 0, 3, 9, 10, 1000, 1005, 1009, 1010}) appendU32(input, uint32_t(n));
    return input;
}

// One entry of a folder as save_folder_fuzz reads it: a name of its own, flags, times, size and
// bytes.
void folderEntry(Bytes &input, const char *name, uint8_t flags, const Bytes &bytes) {
    // From 0x80 up, the reader takes the byte as the length of a name that follows, so a name may
    // have at most 127 bytes. "VESKSYS.SAV" gives 0x8B.
    input.push_back(uint8_t(0x80 + strlen(name)));
    input.insert(input.end(), name, name + strlen(name));
    input.push_back(flags);
    // The input grows with each entry, so a later entry gets a later time, one minute per byte
    // already written.
    const uint64_t time = 0x01DB5A0000000000ull + uint64_t(input.size()) * 600000000ull;
    for (int b = 0; b < 8; ++b) input.push_back(uint8_t(time >> (8 * b)));
    input.push_back(36); // nine hours east of UTC
    for (int b = 0; b < 3; ++b) input.push_back(uint8_t(bytes.size() >> (8 * b)));
    input.insert(input.end(), bytes.begin(), bytes.end());
}

// The two system saves of one write: the second on the seed paired with the first's.
Bytes pairedImage(Bytes block, uint32_t seed, bool withTrailer) {
    // Unlike systemImage, the seed is the caller's and is stored as given, which lets two files be
    // written on matching seeds.
    scrambleOnSeed(block.data(), block.size(), seed);
    Bytes file;
    appendU32(file, seed);
    file.insert(file.end(), block.begin(), block.end());
    if (withTrailer) appendU32(file, systemTrailer(file.data() + 4, block.size(), {0, 0}));
    return file;
}

// Signature, width and height are set; the rest, other header fields included, stays 0x40.
Bytes thumbnailImage() {
    Bytes picture(kThumbnailFileSize, 0x40);
    picture[0] = 'B';
    picture[1] = 'M';
    storeU32(picture.data() + 18, uint32_t(kThumbnailWidth));
    storeU32(picture.data() + 22, uint32_t(kThumbnailHeight));
    return picture;
}

Bytes withCap(uint8_t cap, Bytes block) {
    block.insert(block.begin(), cap);
    return block;
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    top = argv[1];

    put("system_save", "system.sav", systemImage(variables(kSystemCount, -500, false), 0x1234, true, {0, 0}));
    put("system_save", "system_carried.sav", systemImage(variables(kSystemCount, 7, true), 99, true, {5, 9}));
    put("system_save", "sub.sav", systemImage(variables(kSubCount, 1, false), 0x5678, false, {0, 0}));

    put("slot_file", "integers.sav", slotImageOf(variables(10, 150, false), drawSeed(42)));
    put("slot_file", "texts.sav", slotImageOf(variables(30, -3, true), drawSeed(43)));
    put("slot_file", "plain.sav", slotImageOf(variables(4, 101, false), 0));
    // One byte behind the header is the shortest file the slot target expects to be accepted; a
    // header alone is too short.
    put("slot_file", "one_byte.sav", slotImageOf({kIntKind}, drawSeed(44)));

    Bytes settings(kSettingsFileSize);
    // The entry with a null name ends the table, as encodeSettings is given no count.
    const SettingsEntry table[] = {
        {"ScreenMode", 40031}, {"BGM", 40011}, {"Voice", 40022}, {"BytesPerPixel", 32}, {nullptr, 0}};
    encodeSettings(table, settings.data());
    // A folder as the game leaves it, with earlier copies, scratch files and a folder at a slot's
    // name; and a small one of slots, settings and leftovers alone.
    Bytes whole, small;
    // name[10] is the last letter, 'V' or '1', so the two copies get the seeds 0x51A7 and 0x5182.
    // The loop below derives its seeds from the same sums, which pairs each VESKSUB file with the
    // VESKSYS file of the same ending.
    for (const char *name : {"VESKSYS.SAV", "VESKSYS.SA1"})
        folderEntry(whole, name, 1, pairedImage(variables(kSystemCount, 3, false), 0x5151 + name[10], true));
    for (const char *name : {"VESKSUB.SAV", "VESKSUB.SA1"})
        folderEntry(whole, name, 1,
                    pairedImage(variables(kSubCount, 9, false), pairedSubSeed(0x5151 + name[10]), false));
    for (Bytes *input : {&whole, &small}) {
        folderEntry(*input, "VESK0003.SAV", 1, slotImageOf(variables(12, 150, true), drawSeed(7)));
        folderEntry(*input, "VESK0003.BMP", 1, thumbnailImage());
        folderEntry(*input, "VESK1004.SAV", 1, slotImageOf(variables(3, 20, false), drawSeed(8)));
        folderEntry(*input, "VESK.ID", 1, settings);
        folderEntry(*input, "VESK0005.SA~", 1, Bytes(3, 0));
        folderEntry(*input, "VES1A2B.TMP", 1, {});
        // Flag 4 marks a folder, for which the reader takes no bytes.
        folderEntry(*input, "VESK0006.SAV", 4, {});
    }
    put("save_folder", "whole.bin", whole);
    put("save_folder", "small.bin", small);

    put("catalogue", "half.bin", catalogueInput(1, 5));
    put("catalogue", "full.bin", catalogueInput(2, 10));

    put("settings", "full.id", settings);
    // Eight bytes hold the first two options; the missing ones read as -1.
    put("settings", "short.id", Bytes(settings.begin(), settings.begin() + 8));

    Bytes integer(kIntBlockSize);
    writeIntBlock(integer.data(), 1000);
    put("value_blocks", "integer.bin", withCap(255, integer));
    put("value_blocks", "text.bin", withCap(255, stringBlock("0000,0000,0800,0600,movie\\op.mpg")));
    put("value_blocks", "text_small_buffer.bin", withCap(5, stringBlock("VESK")));
    Bytes variable(stringVariableSize(6));
    // The literal is split because 'a' and 'b' are hex digits and would otherwise continue the
    // escape \x63. The length 6 is four bytes of double-byte text and these two letters.
    writeStringVariable(variable.data(),
                        "\x8e\x52\x93\x63"
                        "ab",
                        6);
    put("value_blocks", "variable.bin", withCap(32, variable));

    put("movie_request", "request.bin", stringBlock("0010,0020,0640,0480,movie\\op.mpg"));
    // A width and height of 0 make applyDefaultRect put the full default rectangle in place.
    put("movie_request", "default_rect.bin", stringBlock("0000,0000,0000,0000,ed.mpg"));
    // The text ends right after its 20 header characters, so the path is empty, which the movie
    // target still expects to be accepted.
    put("movie_request", "header_only.bin", stringBlock("0000,0000,0800,0600,"));

    if (failed) fprintf(stderr, "could not write every seed under %s\n", top.c_str());
    return failed ? 1 : 0;
}
