// Which pages are decoded: a file of several multiplexed logical streams gives the first
// stream whole, whatever the order of the pages and whichever stream ends first; pages that
// follow damage are decoded even when the file's end has already been read; a packet that
// libvorbis refuses inside a sound page is dropped and the rest decoded.
#include <cstring>
#include <random>

#include "ogg_pages.h"
#include "plugin_test.h"

namespace {

// Small pages, so that the streams' pages can be interleaved finely.
const Bytes &first() {
    static const Bytes made = repaged(encodeOgg({2, 22050, 4.0, Signal::sine}), 4);
    return made;
}
const Bytes &second() {
    static const Bytes made = repaged(encodeOgg({1, 8000, 2.0, Signal::fullScaleSquare}), 3);
    return made;
}
const Bytes &third() {
    static const Bytes made = repaged(encodeOgg({2, 11025, 3.0, Signal::sine}), 5);
    return made;
}
const Decoded &firstDecoded() {
    static const Decoded made = referenceDecode(first());
    return made;
}

struct ReadMode {
    const char *name;
    std::function<int32_t()> sizeOf;
};

std::vector<ReadMode> readModes(std::mt19937 &random) {
    return {
        {"one large read", [] { return int32_t(1) << 24; }},
        {"4096-byte reads", [] { return 4096; }},
        {"random sizes", [&random] { return std::uniform_int_distribution<int32_t>(1, 20000)(random); }},
        {"small random sizes", [&random] { return std::uniform_int_distribution<int32_t>(1, 7)(random); }},
    };
}

class Pages : public PluginTest {
  protected:
    // The file decoded through the memory file functions in each read mode and each working
    // size, against the expected bytes.
    void expectDecodedAs(const Bytes &file, const Bytes &expected, const std::vector<int32_t> &workingSizes) {
        std::mt19937 random(uint32_t(file.size()));
        for (int32_t size : workingSizes)
            for (const ReadMode &mode : readModes(random)) {
                SCOPED_TRACE(testing::Message() << "working size " << size << ", " << mode.name);
                p.finalize();
                clearMemoryFiles();
                addMemoryFile("a.ogg", file);
                initializeWithMemoryFiles(1, size);
                ASSERT_EQ(p.open("a.ogg", 0), 0);
                const Bytes got = readToEnd(0, mode.sizeOf);
                EXPECT_EQ(got.size(), expected.size());
                EXPECT_TRUE(got == expected);
                uint8_t after[8];
                EXPECT_EQ(p.read(0, after, sizeof after), 0);
                EXPECT_EQ(p.close(0), 0);
            }
    }
};

TEST_F(Pages, TheFixturesAreWhatTheyClaim) {
    // Framed anew, the first stream decodes as it was encoded.
    EXPECT_TRUE(firstDecoded().pcm == referenceDecode(encodeOgg({2, 22050, 4.0, Signal::sine})).pcm);
    EXPECT_GT(firstDecoded().pcm.size(), 4u * 22050 * 4 * 9 / 10);
    for (const Bytes *file : {&first(), &second(), &third()}) {
        const std::vector<Bytes> pages = splitPages(*file);
        EXPECT_GT(pages.size(), 20u);
        EXPECT_TRUE(startsStream(pages.front()));
        EXPECT_TRUE(endsStream(pages.back()));
        EXPECT_EQ(joinPages(pages), *file);
        EXPECT_EQ(resyncsIn(*file), 0);
    }
}

// Where the other streams' pages lie on the timeline on which the first's run from 0 to 1.
struct Layout {
    const char *name;
    std::vector<Placement> others;
    std::vector<bool> othersEndFirst; // each other stream's last page comes before the first's
};

const Layout layouts[] = {
    {"other_grouped_before_the_first_ends_first", {{-1, -1, 1}}, {true}},
    {"other_grouped_after_the_first_ends_last", {{2, 2, 1}}, {false}},
    {"interleaved_other_ends_in_the_middle", {{0, 0.5, 1}}, {true}},
    {"interleaved_other_ends_just_before", {{0, 0.97, 1}}, {true}},
    {"interleaved_other_ends_just_after", {{0, 1, 1}}, {false}},
    {"interleaved_other_goes_on_after", {{0.2, 2, 1}}, {false}},
    {"runs_of_pages_other_ends_in_the_middle", {{0, 0.5, 6}}, {true}},
    {"three_streams_one_ends_first_one_last", {{0, 0.3, 3}, {0, 1.7, 1}}, {true, false}},
    {"three_streams_both_end_in_the_middle", {{0.1, 0.4, 1}, {0, 0.8, 4}}, {true, true}},
    {"three_streams_both_grouped_before", {{-2, -2, 1}, {-1, -1, 1}}, {true, true}},
};

class Multiplexed : public Pages, public testing::WithParamInterface<Layout> {};

TEST_P(Multiplexed, GiveTheFirstStreamWhole) {
    const Layout &layout = GetParam();
    std::vector<Bytes> files = {first(), second(), third()};
    files.resize(layout.others.size() + 1);
    std::vector<Placement> placements = {{0, 1, 1}};
    placements.insert(placements.end(), layout.others.begin(), layout.others.end());
    const Bytes file = multiplex(files, placements);

    // The layout is as named: the first pages of all streams first, the ends where they claim.
    const std::vector<Bytes> pages = splitPages(file);
    ASSERT_EQ(joinPages(pages), file);
    size_t pagesSeen = 0;
    for (const Bytes &f : files) pagesSeen += splitPages(f).size();
    ASSERT_EQ(pages.size(), pagesSeen);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(startsStream(pages[i])) << i;
    std::vector<size_t> lastPage(files.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        const uint32_t stream = serialOf(pages[i]) - 0x5EA10000u;
        ASSERT_LT(stream, files.size());
        if (endsStream(pages[i])) lastPage[stream] = i;
    }
    for (size_t i = 1; i < files.size(); ++i)
        EXPECT_EQ(lastPage[i] < lastPage[0], layout.othersEndFirst[i - 1]) << "stream " << i;

    // The independent decode takes only the first stream's pages: it agrees.
    ASSERT_TRUE(referenceDecode(file).pcm == firstDecoded().pcm);
    expectDecodedAs(file, firstDecoded().pcm, {0, 100, 1 << 16});
}

INSTANTIATE_TEST_SUITE_P(Layouts, Multiplexed, testing::ValuesIn(layouts),
                         [](const testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

// Damage that makes libogg skip bytes before a page, placed three quarters into the file, so
// that with the working sizes below the file's end has been read before the damage is seen.
enum class Damage { garbageBetweenPages, pageOverwritten, pageCutShort, pageBeforeTheLastMissing };

struct DamageCase {
    const char *name;
    Damage damage;
    int resyncs; // reported by libogg over the whole file
};

const DamageCase damageCases[] = {
    {"garbage_between_pages", Damage::garbageBetweenPages, 1},
    {"page_overwritten", Damage::pageOverwritten, 1},
    {"page_cut_short", Damage::pageCutShort, 1},
    // No resync: the last page follows a gap in the stream's page sequence.
    {"page_before_the_last_missing", Damage::pageBeforeTheLastMissing, 0},
};

struct Damaged {
    Bytes file;
    size_t at;          // where the damage starts
    Bytes beforeDamage; // the file's whole pages before it
};

Damaged damage(const Bytes &good, Damage kind) {
    std::vector<Bytes> pages = splitPages(good);
    size_t k = 0, offset = 0;
    while (k + 1 < pages.size() && offset < good.size() * 3 / 4) offset += pages[k++].size();
    if (kind == Damage::pageBeforeTheLastMissing) {
        k = pages.size() - 2;
        offset = good.size() - pages[k].size() - pages[k + 1].size();
    }
    Damaged out{{}, offset, joinPages(std::vector<Bytes>(pages.begin(), pages.begin() + long(k)))};
    std::mt19937 random(11);
    switch (kind) {
    case Damage::garbageBetweenPages: {
        Bytes garbage(300);
        // No 'O' among them, so that no page can seem to start inside.
        for (uint8_t &b : garbage) b = uint8_t(std::uniform_int_distribution<int>(0x50, 0xFF)(random));
        pages.insert(pages.begin() + long(k), garbage);
        break;
    }
    case Damage::pageOverwritten:
        for (size_t i = headerLength(pages[k]) + 10; i < headerLength(pages[k]) + 60; ++i) pages[k][i] ^= 0x5A;
        break;
    case Damage::pageCutShort: pages[k].resize(pages[k].size() / 2); break;
    case Damage::pageBeforeTheLastMissing: pages.erase(pages.begin() + long(k)); break;
    }
    out.file = joinPages(pages);
    return out;
}

class AfterDamage : public Pages, public testing::WithParamInterface<DamageCase> {};

TEST_P(AfterDamage, ThePagesThatFollowAreDecodedAlsoWhenTheFileHasEnded) {
    const DamageCase &c = GetParam();
    const Damaged bad = damage(first(), c.damage);
    ASSERT_EQ(resyncsIn(bad.file), c.resyncs);
    const Bytes expected = referenceDecode(bad.file).pcm;
    const size_t intact = referenceDecode(bad.beforeDamage).pcm.size();
    if (c.damage == Damage::garbageBetweenPages) {
        // No page was lost.
        EXPECT_TRUE(expected == firstDecoded().pcm);
    } else {
        EXPECT_LT(expected.size(), firstDecoded().pcm.size()) << "a page's audio is lost";
    }
    EXPECT_GT(expected.size(), intact + 4096) << "the pages after the damage hold sound";

    // Reads of the whole file at once, of two and of three pieces: the damage always lies in
    // the last, and the next read reports the end while whole pages still wait.
    std::vector<int32_t> workingSizes;
    for (size_t reads = 1; reads <= 3; ++reads) {
        const size_t size = (bad.file.size() + reads - 1) / reads;
        const int32_t rounded = int32_t((size + 3) & ~size_t(3));
        ASSERT_LE(size_t(rounded) * (reads - 1), bad.at) << reads;
        workingSizes.push_back(rounded);
    }
    expectDecodedAs(bad.file, expected, workingSizes);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterDamage, testing::ValuesIn(damageCases),
                         [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

TEST_F(Pages, APacketThatSynthesisRefusesIsDroppedAndTheRestDecoded) {
    std::vector<Bytes> pages = splitPages(first());
    // A sound page in the middle whose body starts with a packet.
    size_t k = pages.size() / 2;
    while (continuesPacket(pages[k])) ++k;
    ASSERT_LT(k + 3, pages.size());
    const size_t body = headerLength(pages[k]);
    ASSERT_EQ(pages[k][body] & 1, 0) << "a sound packet";
    // The bit that marks a header packet: libvorbis refuses the packet as not sound.
    pages[k][body] |= 1;
    resealPage(pages[k]);
    const Bytes bad = joinPages(pages);
    ASSERT_EQ(resyncsIn(bad), 0) << "the page's checksum holds";

    const Bytes expected = referenceDecode(bad).pcm;
    const Bytes &good = firstDecoded().pcm;
    // Up to the refused packet the decode is the undamaged one; after it, the rest of the
    // stream follows, less the refused packet's samples.
    const size_t intact =
        referenceDecode(joinPages(std::vector<Bytes>(pages.begin(), pages.begin() + long(k)))).pcm.size();
    ASSERT_GT(intact, good.size() / 3);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + long(intact), good.begin()));
    EXPECT_FALSE(std::equal(expected.begin(), expected.begin() + long(intact) + 8192, good.begin()));
    EXPECT_LT(expected.size(), good.size());
    EXPECT_GT(expected.size() + 8192, good.size());
    expectDecodedAs(bad, expected, {0, 1 << 16});
}

} // namespace
