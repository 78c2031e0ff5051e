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
#include "host/settings/settings_core.h"
#include "tests/harness/slot_image.h"

namespace {
using Bytes = std::vector<uint8_t>;
std::string top;
// Set by put and never cleared: a failure lets the remaining seeds be written and still decides
// the exit status.
bool failed = false;

// Creates only the target's own folder, so the folder in top must exist already; a target folder
// left from an earlier run is accepted.
void put(const std::string &target, const char *name, const Bytes &bytes) {
    const std::string folder = top + "/" + target;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) failed = true;
    FILE *file = fopen((folder + "/" + name).c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failed = true;
    if (file) fclose(file);
}

void appendU32(Bytes &b, uint32_t v) {
    b.resize(b.size() + 4);
    // The address is taken after the resize, which may have moved the bytes.
    storeU32(b.data() + b.size() - 4, v);
}

// count variables: integers, with a text every seventh when texts is set.
Bytes variables(int32_t count, int32_t base, bool texts) {
    Bytes block;
    for (int32_t i = 0; i < count; ++i) {
        // Texts fall at i = 3, 10, 17 and so on, never at 0: system_save_fuzz expects an image to
        // be accepted only if its first plain byte is kIntKind.
        if (texts && i % 7 == 3) {
            const char text[] = "\x8e\x52\x93\x63"; // two double-byte characters
            block.push_back(kStringKind);
            // The length in two bytes, low one first, then the text without a terminator.
            block.push_back(4);
            block.push_back(0);
            block.insert(block.end(), text, text + 4);
        } else {
            block.push_back(kIntKind);
            appendU32(block, uint32_t(base + i * 13));
        }
    }
    return block;
}

// Takes the block by value because scrambling changes it in place. The seed that scramble returns
// goes in front, and the trailer is computed over the scrambled bytes as they stand in the file,
// not over the plain ones.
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
        // Fills the first slots of both tables alike: with filled = 5, probes 0 to 4 and 10 to 14.
        const bool there = i % 10 < filled;
        input.push_back(there ? 1 : 0);
        input.push_back(there ? uint8_t(kSlotHeaderSize) : 0);
        // The factor i % 3 + 1 takes the times out of slot order: probes 3, 4, 5 and 6 get 3, 8,
        // 15 and 6 steps. Some are equal, such as probes 14 and 16 with 12 steps each, which
        // reaches the tie rule of the age order when all slots are filled.
        const uint64_t time = 0x01D9000000000000ull + uint64_t(i % 10) * 600000000ull * (i % 3 + 1);
        for (int b = 0; b < 8; ++b) input.push_back(uint8_t(time >> (8 * b)));
        for (int b = 0; b < 8; ++b) input.push_back(uint8_t((time + 324000000000ull) >> (8 * b)));
        // Year, month, day, hour and minute in the order probeFrom reads them; the minute tells
        // the probes apart.
        for (int32_t part : {2026, 12, 24, 17, i}) appendU32(input, uint32_t(part));
        Bytes block = variables(2, 90 + i * 3, false);
        Bytes header(kSlotHeaderSize);
        makeSlotHeader(drawSeed(seed + uint32_t(i)), block.data(), block.size(), header.data());
        // Scrambles the header alone, with no block behind it, since a probe carries the header as
        // it stands in a file.
        applySlotStream(header.data(), nullptr, 0);
        input.insert(input.end(), header.begin(), header.end());
    }
    for (int32_t n : {-1, 0, 3, 9, 10, 1000, 1005, 1009, 1010}) appendU32(input, uint32_t(n));
    return input;
}

// value_blocks_fuzz takes the first byte as its buffer size, with 255 meaning 512.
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
    // The two unequal numbers give a trailer with a difference to carry on, unlike the seed above.
    put("system_save", "system_carried.sav", systemImage(variables(kSystemCount, 7, true), 99, true, {5, 9}));
    put("system_save", "sub.sav", systemImage(variables(kSubCount, 1, false), 0x5678, false, {0, 0}));

    put("slot_file", "integers.sav", slotImageOf(variables(10, 150, false), drawSeed(42)));
    put("slot_file", "texts.sav", slotImageOf(variables(30, -3, true), drawSeed(43)));
    put("slot_file", "plain.sav", slotImageOf(variables(4, 101, false), 0));
    // The smallest file that is accepted: a header with nothing behind it counts as too short.
    put("slot_file", "one_byte.sav", slotImageOf({kIntKind}, drawSeed(44)));

    put("catalogue", "half.bin", catalogueInput(1, 5));
    put("catalogue", "full.bin", catalogueInput(2, 10));

    Bytes settings(kSettingsFileSize);
    const SettingsEntry table[] = {
        {"ScreenMode", 40031}, {"BGM", 40011}, {"Voice", 40022}, {"BytesPerPixel", 32}, {nullptr, 0}};
    encodeSettings(table, settings.data());
    put("settings", "full.id", settings);
    // Eight bytes hold only the first two options; the others read as -1 and must still decode to
    // valid ones.
    put("settings", "short.id", Bytes(settings.begin(), settings.begin() + 8));

    Bytes integer(kIntBlockSize);
    writeIntBlock(integer.data(), 1000);
    put("value_blocks", "integer.bin", withCap(255, integer));
    put("value_blocks", "text.bin", withCap(255, stringBlock("0000,0000,0800,0600,movie\\op.mpg")));
    // Four characters and their terminator fill the buffer of 5 exactly.
    put("value_blocks", "text_small_buffer.bin", withCap(5, stringBlock("VESK")));
    Bytes variable(stringVariableSize(6));
    // The literal is split because a and b are hex digits and would otherwise be read as part of
    // the escape before them. The 6 counts both pieces without the terminator.
    writeStringVariable(variable.data(),
                        "\x8e\x52\x93\x63"
                        "ab",
                        6);
    put("value_blocks", "variable.bin", withCap(32, variable));

    put("movie_request", "request.bin", stringBlock("0010,0020,0640,0480,movie\\op.mpg"));
    // A width and height of 0 make applyDefaultRect put in the whole screen.
    put("movie_request", "default_rect.bin", stringBlock("0000,0000,0000,0000,ed.mpg"));
    // The text ends at the last comma, so the request is accepted with an empty path.
    put("movie_request", "header_only.bin", stringBlock("0000,0000,0800,0600,"));

    if (failed) fprintf(stderr, "could not write every seed under %s\n", top.c_str());
    return failed ? 1 : 0;
}
