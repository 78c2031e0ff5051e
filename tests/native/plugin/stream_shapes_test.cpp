// Stream shapes beyond the everyday fixtures, each decoded exactly against the reference: both
// block sizes in use, every rate from 8 to 96 kHz, three to eight channels, the lowest and
// highest quality, packets spanning pages, headers spread over pages, and files written by a
// second encoder. Each shape is checked to be present in the file, not taken on trust.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "plugin_test.h"

namespace {

// What the identification header says (its layout is fixed: 30 bytes).
struct Identification {
    int channels = 0;
    uint32_t rate = 0;
    int32_t nominalBitrate = 0;
    long shortBlock = 0, longBlock = 0;
};

Identification identificationOf(const Bytes &packet) {
    Identification id;
    if (packet.size() < 30 || memcmp(packet.data(), "\x01vorbis", 7) != 0) return id;
    id.channels = packet[11];
    memcpy(&id.rate, &packet[12], 4);
    memcpy(&id.nominalBitrate, &packet[20], 4);
    id.shortBlock = 1L << (packet[28] & 0x0F);
    id.longBlock = 1L << (packet[28] >> 4);
    return id;
}

// How the audio packets use the two block sizes, from each packet's mode.
struct BlockUse {
    int shortPackets = 0, longPackets = 0;
    int longAfterShort = 0, shortAfterLong = 0; // the windows' uneven overlaps
};

BlockUse blockUseOf(const std::vector<StreamPacket> &packets, const Identification &id) {
    BlockUse use;
    long last = 0;
    for (size_t i = 3; i < packets.size(); ++i) {
        const long size = packets[i].blockSize;
        use.shortPackets += size == id.shortBlock;
        use.longPackets += size == id.longBlock && id.longBlock != id.shortBlock;
        use.longAfterShort += last == id.shortBlock && size == id.longBlock && size != last;
        use.shortAfterLong += last == id.longBlock && size == id.shortBlock && size != last;
        last = size;
    }
    return use;
}

// Where each packet lies, read from the pages' own headers and lacing values.
struct PacketPlace {
    size_t firstPage = 0, lastPage = 0;
    bool startsPage = false; // its first byte is the first of a page's body
};
struct PageFacts {
    int continuedPages = 0;     // beginning with the rest of a packet from an earlier page
    int pagesEndingNothing = 0; // no packet ends on them (granule position -1)
    int pagesEndingSeveral = 0; // two or more packets end on them
    int mixedPages = 0;         // continued, and ending a packet and starting another
    bool flagsAgree = true;     // continued exactly after a page that ended inside a packet,
                                // granule position -1 exactly where no packet ends
};

std::vector<PacketPlace> placesOf(const Bytes &ogg, PageFacts &facts) {
    std::vector<PacketPlace> places;
    const std::vector<size_t> pages = pageOffsets(ogg);
    bool inPacket = false;
    for (size_t pageIndex = 0; pageIndex + 1 < pages.size(); ++pageIndex) {
        const uint8_t *page = &ogg[pages[pageIndex]];
        const int segments = page[26];
        int64_t granule;
        memcpy(&granule, page + 6, 8);
        facts.continuedPages += (page[5] & 1) != 0;
        if (((page[5] & 1) != 0) != inPacket) facts.flagsAgree = false;
        int ended = 0;
        bool started = false;
        for (int s = 0; s < segments; ++s) {
            if (!inPacket) {
                places.push_back({pageIndex, pageIndex, s == 0});
                inPacket = true;
                if (s > 0) started = true;
            }
            places.back().lastPage = pageIndex;
            if (page[27 + s] < 255) {
                inPacket = false;
                ++ended;
            }
        }
        facts.pagesEndingNothing += ended == 0;
        facts.pagesEndingSeveral += ended >= 2;
        facts.mixedPages += (page[5] & 1) != 0 && ended > 0 && started;
        if ((ended == 0) != (granule == -1)) facts.flagsAgree = false;
    }
    return places;
}

const Bytes &shapedFixture(const FixtureShape &shape, float quality) {
    static std::map<std::string, Bytes> made;
    const std::string key = describe(shape) + "_" + std::to_string(shape.seconds) + "_q" + std::to_string(quality);
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, encodeOgg(shape, quality)).first;
    return found->second;
}

// The power of one frequency in one channel (Goertzel), over the middle half of the PCM.
double tonePower(const Bytes &pcm, int channels, int channel, long rate, double frequency) {
    const long frames = long(pcm.size()) / (2 * channels);
    const double w = 2 * 3.14159265358979323846 * frequency / double(rate);
    double s1 = 0, s2 = 0;
    for (long f = frames / 4; f < frames * 3 / 4; ++f) {
        const size_t at = size_t(f * channels + channel) * 2;
        const double x = double(int16_t(uint16_t(pcm[at] | (pcm[at + 1] << 8))));
        const double s = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
}

class StreamShapes : public PluginTest {
  protected:
    // The plug-in's output equals the expected PCM in every way of reading it, with the given
    // working size (0: the default), and the format record tells the stream's shape.
    void expectExactDecode(const Bytes &file, const Decoded &expected, int32_t workingSize, bool everyReadSize = true) {
        SCOPED_TRACE(testing::Message() << "working size " << workingSize);
        ASSERT_FALSE(expected.pcm.empty());
        std::mt19937 random(uint32_t(file.size()));
        const struct {
            const char *name;
            std::function<int32_t()> sizeOf;
            bool always;
        } modes[] = {
            {"one large read", [&] { return int32_t(expected.pcm.size() + 5000); }, true},
            {"4096-byte reads", [] { return 4096; }, false},
            {"random sizes", [&] { return std::uniform_int_distribution<int32_t>(1, 20000)(random); }, true},
            {"small random sizes", [&] { return std::uniform_int_distribution<int32_t>(1, 7)(random); }, false},
            {"one byte at a time", [] { return 1; }, false},
        };
        for (const auto &mode : modes) {
            if (!everyReadSize && !mode.always) continue;
            reset();
            addMemoryFile("a.ogg", file);
            initializeWithMemoryFiles(1, workingSize);
            const int32_t handle = p.open("a.ogg", 0);
            ASSERT_EQ(handle, 0) << mode.name;
            PcmFormat format{};
            ASSERT_EQ(p.getFileInfo(handle, &format), 0);
            EXPECT_EQ(format.nChannels, expected.channels);
            EXPECT_EQ(long(format.nSamplesPerSec), expected.rate);
            EXPECT_EQ(format.nBlockAlign, 2 * expected.channels);
            const Bytes got = readToEnd(handle, mode.sizeOf);
            EXPECT_EQ(got.size(), expected.pcm.size()) << mode.name;
            EXPECT_TRUE(got == expected.pcm) << mode.name;
            EXPECT_EQ(p.close(handle), 0);
        }
    }
};

// Rates, qualities and channel counts as libvorbisenc writes them, with the block sizes of
// the encoder's mode for the shape and how the stream uses them.
enum class Blocks {
    oneSize,   // the two sizes are equal
    allShort,  // only short blocks, the long size unused
    bothSizes, // short blocks at the start, long ones after
    switching, // and short ones again between long ones
};
struct EncodedShape {
    FixtureShape shape;
    float quality;
    long shortBlock, longBlock;
    Blocks blocks;
};

std::string nameOf(const EncodedShape &encoded) {
    std::string name = describe(encoded.shape) + "_q";
    name += encoded.quality < 0 ? "m01" : encoded.quality < 0.5f ? "04" : "10";
    return name;
}

const EncodedShape encodedShapes[] = {
    // Every rate, from 8 to 96 kHz.
    {{1, 8000, 1.5, Signal::music}, 0.4f, 512, 512, Blocks::oneSize},
    {{2, 11025, 1.5, Signal::music}, 0.4f, 512, 512, Blocks::oneSize},
    {{2, 22050, 1.5, Signal::music}, 0.4f, 512, 1024, Blocks::switching},
    {{2, 48000, 1.5, Signal::music}, 0.4f, 256, 2048, Blocks::switching},
    {{2, 96000, 1.0, Signal::music}, 0.4f, 256, 2048, Blocks::switching},
    {{1, 96000, 0.5, Signal::fullScaleSquare}, 1.0f, 256, 2048, Blocks::allShort},
    // The lowest and the highest quality.
    {{2, 44100, 1.5, Signal::music}, -0.1f, 512, 4096, Blocks::bothSizes},
    {{2, 44100, 1.5, Signal::music}, 1.0f, 256, 2048, Blocks::switching},
    {{1, 8000, 1.0, Signal::sine}, -0.1f, 512, 512, Blocks::oneSize},
    {{2, 22050, 1.0, Signal::music}, -0.1f, 1024, 1024, Blocks::oneSize},
    {{2, 8000, 1.0, Signal::music}, 1.0f, 512, 512, Blocks::oneSize},
    // Three to eight channels, each its own tone.
    {{3, 44100, 1.0, Signal::sine}, 0.4f, 256, 2048, Blocks::bothSizes},
    {{4, 22050, 1.0, Signal::sine}, 0.4f, 512, 1024, Blocks::bothSizes},
    {{5, 48000, 1.0, Signal::sine}, -0.1f, 512, 4096, Blocks::bothSizes},
    {{6, 11025, 1.0, Signal::sine}, 0.4f, 512, 512, Blocks::oneSize},
    {{7, 96000, 0.5, Signal::sine}, 1.0f, 256, 2048, Blocks::switching},
    {{8, 8000, 1.0, Signal::sine}, 0.4f, 512, 512, Blocks::oneSize},
    {{8, 48000, 1.0, Signal::music}, 1.0f, 256, 2048, Blocks::switching},
};

void PrintTo(const EncodedShape &encoded, std::ostream *out) {
    *out << nameOf(encoded);
}

class EncodedShapes : public StreamShapes, public testing::WithParamInterface<EncodedShape> {};

TEST_P(EncodedShapes, TheFileHasTheShape) {
    const EncodedShape encoded = GetParam();
    const Bytes &file = shapedFixture(encoded.shape, encoded.quality);
    ASSERT_FALSE(file.empty());
    const std::vector<StreamPacket> packets = vorbisPacketsOf(file);
    ASSERT_GT(packets.size(), 10u);
    const Identification id = identificationOf(packets[0].data);
    EXPECT_EQ(id.channels, encoded.shape.channels);
    EXPECT_EQ(id.rate, uint32_t(encoded.shape.rate));
    EXPECT_EQ(id.shortBlock, encoded.shortBlock);
    EXPECT_EQ(id.longBlock, encoded.longBlock);
    const BlockUse use = blockUseOf(packets, id);
    const int audioPackets = int(packets.size()) - 3;
    switch (encoded.blocks) {
    case Blocks::oneSize:
        EXPECT_EQ(encoded.shortBlock, encoded.longBlock);
        EXPECT_EQ(use.shortPackets, audioPackets);
        break;
    case Blocks::allShort: EXPECT_EQ(use.shortPackets, audioPackets); break;
    case Blocks::bothSizes:
    case Blocks::switching:
        EXPECT_GT(use.shortPackets, 0);
        EXPECT_GT(use.longPackets, 0);
        EXPECT_EQ(use.shortPackets + use.longPackets, audioPackets);
        EXPECT_GT(use.longAfterShort, 0);
        if (encoded.blocks == Blocks::switching) {
            EXPECT_GT(use.shortAfterLong, 0);
        }
        break;
    }

    const Decoded ref = referenceDecode(file);
    EXPECT_EQ(ref.channels, encoded.shape.channels);
    EXPECT_EQ(ref.rate, encoded.shape.rate);
    EXPECT_NEAR(double(ref.pcm.size()) / (2 * encoded.shape.channels), encoded.shape.seconds * encoded.shape.rate,
                2048.0);
    if (encoded.shape.signal == Signal::fullScaleSquare) {
        EXPECT_GT(ref.clippedHigh, 0u);
        EXPECT_GT(ref.clippedLow, 0u);
    }
    // Channel c carries the tone of 220 (c + 1) Hz: the reference's channel order is the
    // encoder's input order, so an exact decode is interleaved in the stream's order.
    if (encoded.shape.signal == Signal::sine) {
        for (int c = 0; c < encoded.shape.channels; ++c) {
            std::vector<double> power;
            for (int k = 0; k < encoded.shape.channels; ++k)
                power.push_back(tonePower(ref.pcm, ref.channels, c, ref.rate, 220.0 * (k + 1)));
            const auto loudest = std::max_element(power.begin(), power.end()) - power.begin();
            EXPECT_EQ(loudest, c) << "channel " << c;
            for (int k = 0; k < encoded.shape.channels; ++k) {
                if (k != c) {
                    EXPECT_GT(power[size_t(c)], 100 * power[size_t(k)]) << "channel " << c << ", tone " << k;
                }
            }
        }
    }
}

TEST_P(EncodedShapes, DecodesExactly) {
    const EncodedShape encoded = GetParam();
    const Bytes &file = shapedFixture(encoded.shape, encoded.quality);
    ASSERT_FALSE(file.empty());
    expectExactDecode(file, referenceDecode(file), 0);
}

INSTANTIATE_TEST_SUITE_P(Encoded, EncodedShapes, testing::ValuesIn(encodedShapes),
                         [](const testing::TestParamInfo<EncodedShape> &info) { return nameOf(info.param); });

TEST_F(StreamShapes, QualityExtremesReallyDiffer) {
    // The same signal at the lowest, the everyday and the highest quality.
    const FixtureShape shape{2, 44100, 1.5, Signal::music};
    const Bytes &lowest = shapedFixture(shape, -0.1f), &everyday = shapedFixture(shape, 0.4f),
                &highest = shapedFixture(shape, 1.0f);
    ASSERT_FALSE(lowest.empty());
    ASSERT_FALSE(everyday.empty());
    ASSERT_FALSE(highest.empty());
    EXPECT_LT(2 * lowest.size(), everyday.size());
    EXPECT_LT(2 * everyday.size(), highest.size());
    const int32_t low = identificationOf(vorbisPacketsOf(lowest)[0].data).nominalBitrate;
    const int32_t middle = identificationOf(vorbisPacketsOf(everyday)[0].data).nominalBitrate;
    const int32_t high = identificationOf(vorbisPacketsOf(highest)[0].data).nominalBitrate;
    EXPECT_GT(low, 0);
    EXPECT_LT(low, middle);
    EXPECT_LT(middle, high);
    // These are libvorbisenc's extremes: below -0.1 it has no mode, above 1.0 it stays at 1.0.
    EXPECT_TRUE(encodeOgg(shape, -0.2f).empty());
    EXPECT_TRUE(encodeOgg(shape, 1.5f) == highest);
}

// The same packets laid on other pages.
struct Layout {
    const char *name;
    std::vector<PageRun> runs; // the last run takes the rest of the packets
    bool fatComment;           // the comment header replaced by one spanning pages
};

// A comment header of seven lacing values, the last of 100 bytes, whatever the vendor string.
constexpr size_t fatCommentSize = 6 * 255 + 100;
Bytes fatCommentHeader() {
    const auto headerOf = [](const std::string &padding) {
        vorbis_comment vc;
        vorbis_comment_init(&vc);
        for (int i = 0; i < 10; ++i)
            vorbis_comment_add_tag(&vc, ("TAG" + std::to_string(i)).c_str(), std::string(60, char('a' + i)).c_str());
        if (!padding.empty()) vorbis_comment_add_tag(&vc, "PAD", padding.c_str());
        ogg_packet packet;
        vorbis_commentheader_out(&vc, &packet);
        Bytes out(packet.packet, packet.packet + packet.bytes);
        ogg_packet_clear(&packet);
        vorbis_comment_clear(&vc);
        return out;
    };
    // A tag adds its length and 4 bytes for it; "PAD=" is 4 of them.
    const size_t base = headerOf("").size();
    return headerOf(std::string(fatCommentSize - base - 8, 'x'));
}

Bytes relaid(const Bytes &ogg, const Layout &layout) {
    const std::vector<StreamPacket> packets = vorbisPacketsOf(ogg);
    std::vector<Bytes> data;
    std::vector<int64_t> granules;
    for (size_t i = 0; i < packets.size(); ++i) {
        data.push_back(packets[i].data);
        // The last packet keeps its page's position, which trims the end of the stream.
        granules.push_back(i + 1 == packets.size() ? packets[i].pageGranule : packets[i].countedGranule);
    }
    if (layout.fatComment) {
        data[1] = fatCommentHeader();
        EXPECT_EQ(data[1].size(), fatCommentSize);
    }
    std::vector<PageRun> runs = layout.runs;
    runs.back().packets = packets.size();
    return paginate(data, granules, runs, 4321);
}

// What the audio pages of a layout must show (where false, they may or may not).
struct Spanning {
    Layout layout;
    bool mostSpan;           // most audio packets span two pages or more
    bool someSpanThree;      // some span three or more
    bool pagesEndingNothing; // pages on which no packet ends
    bool mixedPages;         // pages ending a packet and starting another after a continued one
    bool pagesEndingSeveral; // pages on which two packets or more end
};
const Spanning spanningLayouts[] = {
    {{"one_lacing_value_a_page", {{1, 255}, {2, 255}, {0, 1}}, false}, true, true, true, false, false},
    {{"three_lacing_values_a_page", {{1, 255}, {2, 255}, {0, 3}}, false}, true, true, true, true, false},
    {{"seventeen_lacing_values_a_page", {{1, 255}, {2, 255}, {0, 17}}, false}, false, false, false, true, true},
};
const Layout headerLayouts[] = {
    // Identification, comment and setup headers each on pages of their own, split.
    {"headers_on_own_pages", {{1, 255}, {1, 1}, {1, 2}, {0, 255}}, true},
    // The setup header begins on the page where the comment header ends.
    {"setup_after_comment", {{1, 255}, {2, 2}, {0, 255}}, true},
    // Headers split, and the audio packets too.
    {"headers_and_audio_split", {{1, 255}, {1, 2}, {1, 1}, {0, 1}}, true},
};

// Sources whose audio packets are mostly longer than one lacing value (255 bytes), so that
// they can span pages.
const FixtureShape relaidSources[] = {
    {2, 44100, 1.5, Signal::music},
    {6, 48000, 1.0, Signal::music},
    {8, 8000, 1.0, Signal::music},
};
const float relaidQualities[] = {1.0f, 1.0f, 1.0f};

TEST_F(StreamShapes, PacketsSpanningPagesDecodeExactly) {
    for (size_t s = 0; s < std::size(relaidSources); ++s) {
        const Bytes &original = shapedFixture(relaidSources[s], relaidQualities[s]);
        ASSERT_FALSE(original.empty());
        const std::vector<StreamPacket> packets = vorbisPacketsOf(original);
        // The counted granule positions agree with those the encoder's pages give.
        size_t positioned = 0;
        for (size_t i = 3; i + 1 < packets.size(); ++i) {
            if (packets[i].pageGranule == -1) continue;
            ASSERT_EQ(packets[i].countedGranule, packets[i].pageGranule) << i;
            ++positioned;
        }
        ASSERT_GT(positioned, 0u);
        const Decoded ref = referenceDecode(original);
        for (const Spanning &expected : spanningLayouts) {
            const Layout &layout = expected.layout;
            SCOPED_TRACE(describe(relaidSources[s]) + ", " + layout.name);
            const Bytes file = relaid(original, layout);
            PageFacts facts;
            const std::vector<PacketPlace> places = placesOf(file, facts);
            ASSERT_EQ(places.size(), packets.size());
            EXPECT_EQ(pageOffsets(file).back(), file.size());
            EXPECT_TRUE(facts.flagsAgree);
            size_t spanning = 0, spanningThree = 0;
            for (size_t i = 3; i < places.size(); ++i) {
                spanning += places[i].lastPage > places[i].firstPage;
                spanningThree += places[i].lastPage >= places[i].firstPage + 2;
            }
            // Every layout has packets spanning pages.
            EXPECT_GT(spanning, 0u);
            EXPECT_GT(facts.continuedPages, 0);
            if (expected.mostSpan) {
                EXPECT_GT(spanning, (places.size() - 3) / 2);
            }
            if (expected.someSpanThree) {
                EXPECT_GT(spanningThree, 0u);
            }
            if (expected.pagesEndingNothing) {
                EXPECT_GT(facts.pagesEndingNothing, 0);
            }
            if (expected.mixedPages) {
                EXPECT_GT(facts.mixedPages, 0);
            }
            if (expected.pagesEndingSeveral) {
                EXPECT_GT(facts.pagesEndingSeveral, 1);
            }
            // The same stream: the reference decodes it to the same PCM.
            const Decoded relaidRef = referenceDecode(file);
            ASSERT_TRUE(relaidRef.pcm == ref.pcm);
            expectExactDecode(file, relaidRef, 0, s == 0);
            for (int32_t workingSize : {58, 100, 333}) expectExactDecode(file, relaidRef, workingSize, false);
        }
    }
}

TEST_F(StreamShapes, HeadersSpreadOverPagesDecodeExactly) {
    for (size_t s = 0; s < std::size(relaidSources); ++s) {
        const Bytes &original = shapedFixture(relaidSources[s], relaidQualities[s]);
        ASSERT_FALSE(original.empty());
        const Decoded ref = referenceDecode(original);
        for (const Layout &layout : headerLayouts) {
            SCOPED_TRACE(describe(relaidSources[s]) + ", " + layout.name);
            const Bytes file = relaid(original, layout);
            PageFacts facts;
            const std::vector<PacketPlace> places = placesOf(file, facts);
            ASSERT_GT(places.size(), 4u);
            EXPECT_TRUE(facts.flagsAgree);
            // The identification header alone on the first page, of 58 bytes.
            EXPECT_EQ(places[0].firstPage, 0u);
            EXPECT_EQ(places[0].lastPage, 0u);
            EXPECT_EQ(places[1].firstPage, 1u);
            EXPECT_TRUE(places[1].startsPage);
            EXPECT_EQ(pageOffsets(file)[1], 58u);
            // The comment and setup headers each span pages; the audio begins a page.
            EXPECT_GE(places[1].lastPage, places[1].firstPage + 2);
            EXPECT_GE(places[2].lastPage, places[2].firstPage + 2);
            if (layout.runs[2].packets == 1) {
                EXPECT_TRUE(places[2].startsPage);
                EXPECT_EQ(places[2].firstPage, places[1].lastPage + 1);
            } else {
                EXPECT_FALSE(places[2].startsPage);
                EXPECT_EQ(places[2].firstPage, places[1].lastPage);
            }
            EXPECT_TRUE(places[3].startsPage);
            EXPECT_EQ(places[3].firstPage, places[2].lastPage + 1);

            const Decoded relaidRef = referenceDecode(file);
            ASSERT_TRUE(relaidRef.pcm == ref.pcm);
            expectExactDecode(file, relaidRef, 0, s == 0);
            // Down to a working size that holds just the first page, the open gathers the
            // headers over many reads.
            for (int32_t workingSize : {58, 64, 100}) expectExactDecode(file, relaidRef, workingSize, false);
        }
    }
}

// Files written by ffmpeg's own Vorbis encoder, not libvorbisenc (fixtures/make_ffmpeg_fixtures.sh).
struct ForeignFile {
    const char *name;
    long rate;
    double seconds;
    bool clips;
};
const ForeignFile foreignFiles[] = {
    {"ffmpeg_8000_tones.ogg", 8000, 2.0, false},
    {"ffmpeg_22050_beat.ogg", 22050, 2.0, false},
    {"ffmpeg_44100_square.ogg", 44100, 1.0, true},
    {"ffmpeg_96000_tones.ogg", 96000, 1.0, false},
};

Bytes committedFixture(const std::string &name) {
    std::ifstream in(std::string(PLUGIN_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PrintTo(const ForeignFile &foreign, std::ostream *out) {
    *out << foreign.name;
}

class ForeignFiles : public StreamShapes, public testing::WithParamInterface<ForeignFile> {};

TEST_P(ForeignFiles, DecodeExactly) {
    const ForeignFile foreign = GetParam();
    const Bytes file = committedFixture(foreign.name);
    ASSERT_GT(file.size(), 1000u) << PLUGIN_FIXTURE_DIR << "/" << foreign.name;
    const std::vector<StreamPacket> packets = vorbisPacketsOf(file);
    ASSERT_GT(packets.size(), 10u);
    // Another encoder: its own vendor string, and one block size throughout, which
    // libvorbisenc never chooses at these rates.
    const Bytes &comment = packets[1].data;
    ASSERT_GT(comment.size(), 11u);
    uint32_t vendorLength;
    memcpy(&vendorLength, &comment[7], 4);
    ASSERT_LE(11 + size_t(vendorLength), comment.size());
    const std::string vendor(comment.begin() + 11, comment.begin() + 11 + long(vendorLength));
    EXPECT_EQ(vendor.find("libVorbis"), std::string::npos) << vendor;
    const Identification id = identificationOf(packets[0].data);
    EXPECT_EQ(id.channels, 2);
    EXPECT_EQ(long(id.rate), foreign.rate);
    EXPECT_EQ(id.shortBlock, 2048);
    EXPECT_EQ(id.longBlock, 2048);

    const Decoded ref = referenceDecode(file);
    EXPECT_EQ(ref.rate, foreign.rate);
    // As many samples as the last page's granule position says, about as many as were encoded.
    int64_t lastGranule;
    memcpy(&lastGranule, &file[pageOffsets(file).end()[-2] + 6], 8);
    EXPECT_EQ(int64_t(ref.pcm.size() / 4), lastGranule);
    EXPECT_NEAR(double(ref.pcm.size()) / 4, foreign.seconds * double(foreign.rate), 2048.0);
    EXPECT_GT(std::count_if(ref.pcm.begin(), ref.pcm.end(), [](uint8_t b) { return b != 0; }), 1000);
    if (foreign.clips) {
        EXPECT_GT(ref.clippedHigh, 0u);
        EXPECT_GT(ref.clippedLow, 0u);
    }
    expectExactDecode(file, ref, 0);
    for (int32_t workingSize : {58, 100}) expectExactDecode(file, ref, workingSize, false);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, ForeignFiles, testing::ValuesIn(foreignFiles),
                         [](const testing::TestParamInfo<ForeignFile> &info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
