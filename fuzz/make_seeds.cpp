// Writes the fuzz target's seed corpus: short fixtures from libvorbisenc, each behind a few
// sets of control bytes (see oxvorbis_fuzz.cpp), plus cut, chained, multiplexed and damaged
// files.
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures.h"
#include "ogg_pages.h"

namespace {

bool writeSeed(const std::string &folder, const std::string &name, const uint8_t control[4], const Bytes &file) {
    const std::string path = folder + "/" + name;
    FILE *out = fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = fwrite(control, 1, 4, out) == 4 && fwrite(file.data(), 1, file.size(), out) == file.size();
    return fclose(out) == 0 && ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const FixtureShape shapes[] = {
        {1, 8000, 0.3, Signal::sine},
        {2, 11025, 0.2, Signal::fullScaleSquare},
        {2, 22050, 0.2, Signal::fullScaleNoise},
        {1, 44100, 0.1, Signal::silence},
        {2, 48000, 0.15, Signal::sine},
        {6, 48000, 0.05, Signal::fullScaleSquare},
        {3, 16000, 0.2, Signal::sine},
    };
    // Working size, read sizes, file read pieces, failing read.
    const uint8_t controls[][4] = {
        {0, 0x1C, 0, 0}, {19, 0x03, 0, 0}, {6, 0x0F, 0, 0},  {40, 0x17, 5, 0},
        {9, 0x1A, 0, 9}, {0, 0xEC, 0, 0},  {19, 0xF3, 0, 0},
    };
    // The whole file in one read, so that the end comes while pages still wait after damage.
    const uint8_t wholeFile[4] = {30, 0x1C, 0, 0};
    int written = 0;
    for (const FixtureShape &shape : shapes) {
        const Bytes ogg = encodeOgg(shape);
        if (ogg.empty()) {
            fprintf(stderr, "cannot encode %s\n", describe(shape).c_str());
            return 1;
        }
        for (size_t c = 0; c < sizeof controls / sizeof controls[0]; ++c)
            written += writeSeed(folder, describe(shape) + "_" + std::to_string(c), controls[c], ogg);
        const std::vector<size_t> pages = pageOffsets(ogg);
        const Bytes half(ogg.begin(), ogg.begin() + long(ogg.size() / 2));
        written += writeSeed(folder, describe(shape) + "_half", controls[0], half);
        if (pages.size() > 3) {
            const Bytes headers(ogg.begin(), ogg.begin() + long(pages[3]));
            written += writeSeed(folder, describe(shape) + "_headers", controls[1], headers);
        }
        Bytes chained = ogg;
        chained.insert(chained.end(), ogg.begin(), ogg.end());
        written += writeSeed(folder, describe(shape) + "_chained", controls[2], chained);
        // Small pages, another stream's ending in the middle of this one's.
        const Bytes small = repaged(ogg, 2);
        const Bytes other = repaged(encodeOgg({1, 8000, 0.2, Signal::fullScaleSquare}), 1);
        written += writeSeed(folder, describe(shape) + "_multiplexed", controls[0],
                             multiplex({small, other}, {{0, 1, 1}, {0, 0.5, 1}}));
        std::vector<Bytes> pieces = splitPages(small);
        pieces.insert(pieces.begin() + long(pieces.size() * 3 / 4), Bytes(100, 0x5A));
        written += writeSeed(folder, describe(shape) + "_garbage", wholeFile, joinPages(pieces));
    }
    printf("%d seeds in %s\n", written, folder.c_str());
    return written > 0 ? 0 : 1;
}
