/*
 * Turns whole system-save images into plain variables in place, works out the seed and trailer for
 * writing them, and decides when a file on disk may be replaced. Whatever depends on the stored
 * bytes (seed, trailer, checksum) is taken before unscrambling, which writes the plain body over
 * the front of the image. Nothing is kept between calls: the caller carries the TrailerMemory and
 * the SystemFileState from a load to later writes.
 */
#include "host/saves/system_save_core.h"

#include "host/engine/value_blocks_core.h"
#include "host/saves/scrambler.h"

#include <cstring>

// The checksum covers the size - 8 bytes between seed and trailer as stored, still scrambled. A
// shorter image gives zeros, with which systemTrailer yields the bare CRC.
TrailerMemory readTrailer(const uint8_t *file, size_t size) {
    if (size < 8) return {0, 0};
    return {loadU32(file + size - 4), crc32(size - 8, file + 4)};
}

// Unsigned arithmetic wraps: a loaded trailer of 5 over a checksum of 7 carries 0xFFFFFFFE, so a
// new CRC of 10 is stored as 8.
uint32_t systemTrailer(const uint8_t *scrambled, size_t size, TrailerMemory memory) {
    return crc32(size, scrambled) + (memory.loadedTrailer - memory.loadedChecksum);
}

SystemImage decodeSystemImage(uint8_t *image, size_t size, bool withTrailer) {
    SystemImage decoded{ImageVerdict::accepted, 0, {0, 0}};
    const size_t minimum = withTrailer ? kSystemFileMinimum : kSubFileMinimum;
    const size_t maximum = withTrailer ? kSystemFileMaximum : kSubFileMaximum;
    if (size < minimum) return decoded.verdict = ImageVerdict::tooShort, decoded;
    if (size > maximum) return decoded.verdict = ImageVerdict::tooLong, decoded;
    // Seed in front and, in "VESKSYS.SAV", the trailer behind.
    const size_t frame = withTrailer ? 8 : 4;
    // A trailer that differs from its checksum refuses nothing here; the difference is only
    // remembered.
    if (withTrailer) decoded.memory = readTrailer(image, size);
    // The length passed counts the seed but not the trailer: a 1288-byte file with a trailer
    // passes 1284 and leaves 1280 plain bytes.
    SaveScrambler::unscramble(image, size - (frame - 4));
    if (!variableBlockAccepted(image, size - frame)) return decoded.verdict = ImageVerdict::notVariables, decoded;
    decoded.plainSize = size - frame;
    return decoded;
}

bool mustSetAside(SystemFileState before, LoadFinding finding) {
    return finding == LoadFinding::unusable && before != SystemFileState::ours;
}

SystemFileState stateAfterLoad(SystemFileState before, LoadFinding finding, bool setAside) {
    switch (finding) {
    case LoadFinding::loaded:
    case LoadFinding::absent: return SystemFileState::ours;
    case LoadFinding::unusable:
        // No move was asked for in this case (mustSetAside), so setAside is not consulted.
        if (before == SystemFileState::ours) return before;
        return setAside ? SystemFileState::ours : SystemFileState::kept;
    case LoadFinding::undecided: break;
    }
    return before;
}

LoadFinding subFindingUnloaded(SystemFileState systemAfter, bool subPresent) {
    if (!subPresent) return LoadFinding::absent;
    // The first file is left alone: so is the second, as the pair it was.
    if (systemAfter != SystemFileState::ours) return LoadFinding::undecided;
    return LoadFinding::unusable;
}

bool earlierCopyName(const char *name, int generation, char *out, size_t cap) {
    if (cap == 0) return false;
    out[0] = 0;
    const size_t length = strlen(name);
    if (generation < 1 || generation > kEarlierGenerations || length < 4 || length + 1 > cap) return false;
    if (strcmp(name + length - 4, ".SAV") != 0) return false;
    memcpy(out, name, length + 1);
    // The last letter gives way to one digit: generation 2 puts '2' at index 10 of "VESKSYS.SAV".
    out[length - 1] = char('0' + generation);
    return true;
}

uint32_t pairedSubSeed(uint32_t systemSeed) {
    // A step away from the first file's seed, so that the second's stream is not the first's.
    return drawSeed(systemSeed ^ 0x53554221u);
}

void scrambleOnSeed(uint8_t *bytes, size_t size, uint32_t seed) {
    ScrambleGenerator generator;
    generator.seed(seed);
    xorWithStream(generator, bytes, size);
}

PairJudgement judgeSystemPair(uint8_t *system, size_t systemSize, uint8_t *sub, size_t subSize) {
    PairJudgement judged{PairVerdict::systemUnusable, 0, 0, {0, 0}};
    // Compared first, because decoding overwrites both seeds; the size checks keep loadU32 inside
    // short images.
    const bool onePair = systemSize >= 4 && subSize >= 4 && loadU32(sub) == pairedSubSeed(loadU32(system));
    const SystemImage first = decodeSystemImage(system, systemSize, true);
    if (first.verdict != ImageVerdict::accepted) return judged;
    const SystemImage second = decodeSystemImage(sub, subSize, false);
    if (second.verdict != ImageVerdict::accepted) return judged.verdict = PairVerdict::subUnusable, judged;
    if (!onePair) return judged.verdict = PairVerdict::twoWrites, judged;
    return {PairVerdict::usable, first.plainSize, second.plainSize, first.memory};
}

bool sameVariables(const uint8_t *now, size_t nowSize, const uint8_t *held, size_t heldSize, bool known) {
    // Two empty blocks count as equal without memcmp, so their pointers may be null.
    return known && nowSize == heldSize && (nowSize == 0 || memcmp(now, held, nowSize) == 0);
}
