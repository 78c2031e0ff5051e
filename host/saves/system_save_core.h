// The system saves' file layout and trailer arithmetic. Pure: no windows.h.
//   "VESKSYS.SAV": [seed 4][variables 0..255, scrambled][trailer 4]
//   "VESKSUB.SAV": [seed 4][the 4096 variables from 256, scrambled]
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kSystemFirst = 0, kSystemCount = 256;
inline constexpr int32_t kSubFirst = 256, kSubCount = 4096;
inline constexpr char kSystemFileName[] = "VESKSYS.SAV";
inline constexpr char kSubFileName[] = "VESKSUB.SAV";
// Whole-file sizes below which a file is not loaded: five bytes per integer variable.
inline constexpr size_t kSystemFileMinimum = 1280;
inline constexpr size_t kSubFileMinimum = 20480;

// The longest block that count variables can take: a string variable is a kind byte, a 16-bit
// length and up to 65535 bytes of text. Files beyond this cannot be a save and are not read.
inline constexpr size_t maxVariableBlock(int32_t count) {
    return size_t(count) * (3 + 65535);
}
inline constexpr size_t kSystemFileMaximum = 4 + maxVariableBlock(kSystemCount) + 4;
inline constexpr size_t kSubFileMaximum = 4 + maxVariableBlock(kSubCount);

// The host writes and loads a variable block only when it starts with the kind byte of an
// integer.
inline bool variableBlockAccepted(const uint8_t *block, size_t size) {
    return size >= 1 && block[0] == 1;
}

// What a load of "VESKSYS.SAV" remembers: the trailer it read and the checksum it computed over
// the same bytes. Their difference is carried into every later write.
struct TrailerMemory {
    uint32_t loadedTrailer;
    uint32_t loadedChecksum;
};

// What a reader makes of the bytes of a save file.
enum class ImageVerdict {
    accepted,
    tooShort,     // below the file's minimum size
    tooLong,      // beyond the longest save the variables could make
    notVariables, // the plain block does not start with an integer's kind byte
};

struct SystemImage {
    ImageVerdict verdict;
    size_t plainSize; // accepted: the plain variables now stand at the image's start
    // "VESKSYS.SAV" of a size it can have: its trailer and the checksum over the same bytes,
    // taken before anything is unscrambled; else 0 and 0.
    TrailerMemory memory;
};

// Decodes a whole "VESKSYS.SAV" image (withTrailer) or "VESKSUB.SAV" image in place. A refused
// image may be left half unscrambled.
SystemImage decodeSystemImage(uint8_t *image, size_t size, bool withTrailer);

// The trailer and the checksum of a whole "VESKSYS.SAV" image of size bytes (at least 8).
TrailerMemory readTrailer(const uint8_t *file, size_t size);

// The trailer to write behind size scrambled bytes: their CRC-32 plus the carried difference,
// modulo 2^32.
uint32_t systemTrailer(const uint8_t *scrambled, size_t size, TrailerMemory memory);

// Whether this program run may replace a system file. The engine keeps its variables across
// every start of the script, so what one load handed it stays there for the whole run, and so
// does the right to write it back.
enum class SystemFileState {
    unread, // no load has looked at the file yet: never written
    ours,   // loaded, found missing, or moved aside by a load: written from the engine's values
    kept,   // there but unusable, and it could not be moved aside: left alone
};
// Host function 0's answer: how much of the system saves went to the engine.
inline constexpr int32_t kLoadedBoth = 0, kLoadedSystemOnly = 2, kLoadedNothing = 3;

// What a load found for one file.
enum class LoadFinding {
    loaded,
    absent,
    unusable,  // it stayed unreadable, did not decode, or was not looked at while there
    undecided, // nothing learnt (no memory to read it; the second file of a pair left alone)
};
// Whether the load must move the file aside before anything may be written over it: an
// unusable file that this run does not already own.
bool mustSetAside(SystemFileState before, LoadFinding finding);
// The state after a load's finding (and, where mustSetAside, whether the move worked).
SystemFileState stateAfterLoad(SystemFileState before, LoadFinding finding, bool setAside);
// "VESKSUB.SAV" is looked at only when "VESKSYS.SAV" loaded. When it did not, the second file
// still must not outlive a fresh first one unread: it is treated as unusable, unless the
// first file is itself left alone (then so is the second).
LoadFinding subFindingUnloaded(SystemFileState systemAfter, bool subPresent);

// Earlier copies of the pair, kept beside it so that a damaged pair gives way to an earlier one:
// generation 1 holds the pair of the write before the current files, generation 2 the one
// before that ("VESKSYS.SA1" and "VESKSUB.SA1", "VESKSYS.SA2" and "VESKSUB.SA2"). No reader of
// the game opens them but host function 0 when the current pair cannot be used.
inline constexpr int kEarlierGenerations = 2;
// The name of generation (1 to kEarlierGenerations) of name into out (cap bytes): its extension
// "SAV" turned into "SA1" or "SA2"; false when there is none or no room.
bool earlierCopyName(const char *name, int generation, char *out, size_t cap);

// The seed that "VESKSUB.SAV" stores is drawn from the seed of the "VESKSYS.SAV" of the same
// write, not from the clock, so that the two files of one write can be told from files of
// different writes (one file of a pair written and the other not, a rotation cut short).
uint32_t pairedSubSeed(uint32_t systemSeed);
// Scrambles size bytes in place on the stream of seed, which the caller stores in front of them.
void scrambleOnSeed(uint8_t *bytes, size_t size, uint32_t seed);

// What a pair of whole file images is worth as a copy to fall back on or to keep.
enum class PairVerdict {
    usable,         // both decode, and they come from one write
    systemUnusable, // the first does not decode
    subUnusable,    // the second does not decode
    twoWrites,      // both decode, but their seeds are not one write's
};
struct PairJudgement {
    PairVerdict verdict;
    // usable: where the plain variables of each now stand (at the start of its image), their
    // lengths, and what the first file's trailer carries.
    size_t systemPlainSize;
    size_t subPlainSize;
    TrailerMemory memory;
};
// Decodes both images in place (decodeSystemImage) and judges them; a refused image may be left
// half unscrambled.
PairJudgement judgeSystemPair(uint8_t *system, size_t systemSize, uint8_t *sub, size_t subSize);

// Whether a write may skip the files: the variables the engine gives now are byte for byte what
// the files already hold (what this run last loaded from them or wrote into them), so that a
// run that changed nothing writes nothing. known: this run knows what the file holds.
bool sameVariables(const uint8_t *now, size_t nowSize, const uint8_t *held, size_t heldSize, bool known);
