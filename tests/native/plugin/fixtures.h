// Ogg Vorbis files made at test time with libvorbisenc, an independent decode of them with
// libvorbis, and the Ogg page arithmetic that damaged fixtures are cut along.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

// music: a slowly changing chord with a beat and a little noise, for the benchmark.
enum class Signal { silence, sine, fullScaleSquare, fullScaleNoise, music };

struct FixtureShape {
    int channels;
    int rate;
    double seconds;
    Signal signal;
};

std::string describe(const FixtureShape &shape);

// An Ogg Vorbis file of the given shape (one logical stream, serial 1234), at a quality from
// -0.1 to 1.0. Empty when libvorbisenc has no mode for the shape.
Bytes encodeOgg(const FixtureShape &shape, float quality = 0.4f);

// Interleaved 16-bit little-endian PCM of the first logical stream, converted as the plug-in's
// reference conversion does: x 32767, truncated toward zero, clipped; NaN is 0.
struct Decoded {
    Bytes pcm;
    int channels = 0;
    long rate = 0;
    size_t clippedHigh = 0; // samples whose product lay above 32767
    size_t clippedLow = 0;  // and below -32768
};
Decoded referenceDecode(const Bytes &ogg);

// Byte offsets at which the file's pages start, and the end of the last whole page.
std::vector<size_t> pageOffsets(const Bytes &ogg);

// The packets of the file's first logical stream, in order.
std::vector<Bytes> packetsOf(const Bytes &ogg);

// An Ogg file of one logical stream holding the given packets, one page each, the first with
// the start flag and the last with the end flag.
Bytes oggOfPackets(const std::vector<Bytes> &packets, int serial);

// The first logical stream packet by packet: each audio packet's block size (0 for the three
// headers) and its granule position as counted from the block sizes, beside the one that its
// page gives the last packet ending on it (-1 for the others).
struct StreamPacket {
    Bytes data;
    long blockSize = 0;
    int64_t countedGranule = 0;
    int64_t pageGranule = -1;
};
std::vector<StreamPacket> vorbisPacketsOf(const Bytes &ogg);

// Packets laid on pages by hand, in runs: each run starts on a fresh page and ends its last
// page, and a page holds at most maxSegments lacing values of 255 bytes or fewer, so a longer
// packet spans pages. A page carries the granule position of the last packet ending on it, or
// -1 when none ends there; the first page is flagged the start, the last the end.
struct PageRun {
    size_t packets;
    int maxSegments;
};
Bytes paginate(const std::vector<Bytes> &packets, const std::vector<int64_t> &granules,
               const std::vector<PageRun> &runs, int serial);
