// Decoding: the PCM that reads deliver, whatever their sizes, against an independent decode;
// the end of a stream; files that must not open; failing file functions.
#include <cstring>
#include <random>

#include "plugin_test.h"

namespace {

// Checks that a stream, read in pieces of many sizes, gives byte for byte the PCM of a reference
// decode. Most tests serve the Ogg file from memory, where a log counts opens, reads and closes
// and where reads can be shortened or made to fail. Refused opens, the end of the stream and
// damaged input are checked by return values, by that log and, where allocations are counted, by
// comparing their number. The order of the entries matters: two later tests take entry 3, stereo
// noise at 44100 Hz, by its index.
const FixtureShape decodeShapes[] = {
    {1, 8000, 2.0, Signal::sine},
    {2, 11025, 2.0, Signal::fullScaleSquare},
    {1, 22050, 2.5, Signal::silence},
    {2, 44100, 2.0, Signal::fullScaleNoise},
    {2, 48000, 2.0, Signal::sine},
    {1, 48000, 2.0, Signal::fullScaleSquare},
    {6, 48000, 1.0, Signal::fullScaleSquare},
};

class Decoding : public PluginTest, public testing::WithParamInterface<FixtureShape> {};

// Guards the other tests: an empty fixture and an empty reference would compare equal and prove
// nothing.
TEST_P(Decoding, FixtureAndReferenceAreWhatTheyClaim) {
    const FixtureShape shape = GetParam();
    const Decoded &ref = reference(shape);
    ASSERT_FALSE(fixture(shape).empty());
    EXPECT_EQ(ref.channels, shape.channels);
    EXPECT_EQ(ref.rate, shape.rate);
    // A frame is one 16-bit sample for each channel: in stereo at 44100 Hz, 2 seconds are 88200
    // frames or 352800 bytes.
    const long frames = long(ref.pcm.size()) / (2 * shape.channels);
    const long expected = long(shape.seconds * shape.rate);
    EXPECT_NEAR(double(frames), double(expected), 2048.0);
    if (shape.signal == Signal::silence) {
        EXPECT_EQ(std::count(ref.pcm.begin(), ref.pcm.end(), 0), long(ref.pcm.size()));
    } else {
        // Rules out a reference that is silent by mistake, which a comparison with an equally
        // silent result would not show.
        EXPECT_GT(std::count_if(ref.pcm.begin(), ref.pcm.end(), [](uint8_t b) { return b != 0; }), 1000);
    }
    // Full-scale signals overshoot after coding: the clipping is exercised at both ends.
    if (shape.signal == Signal::fullScaleSquare || shape.signal == Signal::fullScaleNoise) {
        EXPECT_GT(ref.clippedHigh, 0u);
        EXPECT_GT(ref.clippedLow, 0u);
    }
}

// Both conversions (the SSE2 one, where the processor has it, and the scalar one, forced),
// whether blocks go straight into the read or through the carry at any byte offset.
TEST_P(Decoding, AnyReadSizesGiveTheReferenceBytes) {
    const FixtureShape shape = GetParam();
    const Bytes &expected = reference(shape).pcm;
    addMemoryFile("a.ogg", fixture(shape));
    // The seed comes from the shape, for example 44100 + 2 = 44102, so a failing sequence of sizes
    // repeats on the next run. Both random modes draw from this one generator.
    std::mt19937 random(uint32_t(shape.rate + shape.channels));
    const struct {
        const char *name;
        std::function<int32_t()> sizeOf;
    } modes[] = {
        {"one large read", [&] { return int32_t(expected.size() + 5000); }},
        {"4096-byte reads", [] { return 4096; }},
        {"random sizes", [&] { return std::uniform_int_distribution<int32_t>(1, 20000)(random); }},
        {"small random sizes", [&] { return std::uniform_int_distribution<int32_t>(1, 7)(random); }},
        {"one byte at a time", [] { return 1; }},
    };
    for (const bool scalar : {false, true}) {
        const char *conversion = scalar ? "scalar conversion" : "default conversion";
        forceScalarConversion(scalar);
        // With a single slot, each open below can return 0 only if the close of the mode before it
        // freed the slot.
        initializeWithMemoryFiles(1, 0);
        for (const auto &mode : modes) {
            const int32_t handle = p.open("a.ogg", 0);
            ASSERT_EQ(handle, 0) << mode.name;
            const Bytes got = readToEnd(handle, mode.sizeOf);
            EXPECT_EQ(got.size(), expected.size()) << mode.name << ", " << conversion;
            // Compared as a plain truth value, so that a mismatch does not print the contents of
            // both buffers.
            EXPECT_TRUE(got == expected) << mode.name << ", " << conversion;
            EXPECT_EQ(p.close(handle), 0);
        }
        p.finalize();
    }
}

TEST_P(Decoding, TheBuiltInFileFunctionsReadTheRealFile) {
    const FixtureShape shape = GetParam();
    TempFolder folder;
    const std::string name = folder.write("A.OGG", fixture(shape));
    // Nothing has been initialised here: this open does it implicitly and binds the built-in file
    // functions, so the path names a file on disk.
    const int32_t handle = p.open(name.c_str(), 0);
    ASSERT_EQ(handle, 0);
    EXPECT_TRUE(readToEnd(handle, 3000) == reference(shape).pcm);
    EXPECT_EQ(p.close(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Decoding, testing::ValuesIn(decodeShapes),
                         [](const testing::TestParamInfo<FixtureShape> &info) { return describe(info.param); });

TEST_F(PluginTest, ShortReadsOfTheFileChangeNothing) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(1, 0);
    // The working size is 4096, so each read of the file comes back short. A short count must not
    // be taken for the end of the file.
    limitMemoryReads(333);
    const int32_t handle = p.open("a.ogg", 0);
    ASSERT_EQ(handle, 0);
    EXPECT_TRUE(readToEnd(handle, 4096) == reference(smallStereo).pcm);
}

TEST_F(PluginTest, ReadsOfZeroOrNegativeCountsReturnZeroAndDecodeNothing) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(1, 0);
    const int32_t handle = p.open("a.ogg", 0);
    ASSERT_EQ(handle, 0);
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The first round runs before any PCM is read and then reads the stream out, so the second
    // repeats the checks on a stream that has ended.
    for (int round = 0; round < 2; ++round) {
        // An unchanged count shows that the calls fetched nothing from the file.
        const int readsBefore = memoryFileLog().reads;
        for (int32_t count : {0, -1, -4096, INT32_MIN}) EXPECT_EQ(p.read(handle, buffer, count), 0) << count;
        EXPECT_EQ(memoryFileLog().reads, readsBefore);
        EXPECT_EQ(buffer[0], 0xEE);
        if (round == 0) {
            // Also in the middle of the stream, with bytes in the carry.
            Bytes first(3);
            // A stereo frame has 4 bytes, so 3 bytes stop inside a sample and the rest of the
            // converted data has to wait in the carry.
            ASSERT_EQ(p.read(handle, first.data(), 3), 3);
            Bytes all = first;
            for (int32_t count : {0, -1}) EXPECT_EQ(p.read(handle, buffer, count), 0);
            const Bytes rest = readToEnd(handle, 4096);
            all.insert(all.end(), rest.begin(), rest.end());
            // Had one of the empty reads consumed or dropped carried bytes, the joined pieces
            // would differ from the reference here.
            EXPECT_TRUE(all == reference(smallStereo).pcm);
        }
    }
}

TEST_F(PluginTest, TheEndOfTheStream) {
    const Bytes &expected = reference(smallStereo).pcm;
    const int32_t total = int32_t(expected.size());
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(1, 0);
    Bytes buffer(size_t(total) + 100);

    // The last bytes exactly fill a read: it returns the full count, the next returns 0.
    int32_t handle = p.open("a.ogg", 0);
    // Splits the stream at total - 100, so that the second read ends on the very last byte.
    ASSERT_EQ(p.read(handle, buffer.data(), total - 100), total - 100);
    ASSERT_EQ(p.read(handle, buffer.data() + total - 100, 100), 100);
    EXPECT_TRUE(Bytes(buffer.begin(), buffer.begin() + total) == expected);
    EXPECT_EQ(p.read(handle, buffer.data(), 10), 0);
    EXPECT_EQ(p.read(handle, buffer.data(), 10), 0);
    p.close(handle);

    handle = p.open("a.ogg", 0);
    // The same end reached by one read: the full count comes back, and the end shows only in the 0
    // of the next call.
    ASSERT_EQ(p.read(handle, buffer.data(), total), total);
    EXPECT_EQ(p.read(handle, buffer.data(), 1), 0);
    p.close(handle);

    // A read larger than the rest returns the rest; every later read returns 0.
    handle = p.open("a.ogg", 0);
    ASSERT_EQ(p.read(handle, buffer.data(), 1000), 1000);
    // Asks for total bytes when 1000 have been taken already, so total - 1000 are left to return.
    EXPECT_EQ(p.read(handle, buffer.data() + 1000, total), total - 1000);
    EXPECT_TRUE(Bytes(buffer.begin(), buffer.begin() + total) == expected);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.read(handle, buffer.data(), 4096), 0);
    EXPECT_EQ(p.close(handle), 0);
}

TEST_F(PluginTest, TheEndReleasesTheCodecStateAtOnceAndCloseTheRest) {
    if (!allocationsCounted()) GTEST_SKIP() << "allocations are counted only under AddressSanitizer";
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(1, 0);
    Bytes buffer(reference(smallStereo).pcm.size() + 100);
    // Taken after the fixture, the reference and the buffer exist, so that their memory does not
    // count as the stream's.
    const int64_t before = liveAllocations();
    int32_t handle = p.open("a.ogg", 0);
    ASSERT_EQ(p.read(handle, buffer.data(), 1000), 1000);
    const int64_t decoding = liveAllocations();
    EXPECT_GT(decoding, before + 2);
    // The buffer is 100 bytes larger than the whole stream, so this read must come up short, which
    // is how it reaches the end.
    ASSERT_LT(p.read(handle, buffer.data(), int32_t(buffer.size())), int32_t(buffer.size()));
    const int64_t ended = liveAllocations();
    EXPECT_LT(ended, decoding) << "the end released the codec state at once";
    EXPECT_EQ(p.read(handle, buffer.data(), 10), 0);
    // A read after the end must not build the codec state again.
    EXPECT_EQ(liveAllocations(), ended);
    EXPECT_EQ(p.close(handle), 0);
    EXPECT_EQ(liveAllocations(), before) << "sync state and sample buffers released";

    // Closed in the middle, the codec state goes with the rest.
    handle = p.open("a.ogg", 0);
    ASSERT_EQ(p.read(handle, buffer.data(), 5000), 5000);
    EXPECT_EQ(p.close(handle), 0);
    EXPECT_EQ(liveAllocations(), before);
    EXPECT_EQ(openMemoryHandles(), 0);
}

TEST_F(PluginTest, TwoStreamsOpenAtOnceKeepTheirOwnState) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    addMemoryFile("b.ogg", fixture(smallMono));
    initializeWithMemoryFiles(2, 0);
    const int32_t a = p.open("a.ogg", 0), b = p.open("b.ogg", 0);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    Bytes gotA, gotB;
    std::mt19937 random(5);
    bool endedA = false, endedB = false;
    // The stream that ends first goes on being read until the other is done, so its reads of 0
    // bytes must not disturb its neighbour.
    while (!endedA || !endedB) {
        for (int32_t handle : {a, b}) {
            const int32_t count = std::uniform_int_distribution<int32_t>(1, 3000)(random);
            // Sized to the count exactly, so a write beyond it leaves the allocation, where
            // AddressSanitizer can report it.
            Bytes buffer(static_cast<size_t>(count));
            const int32_t got = p.read(handle, buffer.data(), count);
            ASSERT_GE(got, 0);
            Bytes &into = handle == a ? gotA : gotB;
            into.insert(into.end(), buffer.begin(), buffer.begin() + got);
            // A short count marks the end. If the last bytes happen to fill a read, the next one
            // returns 0, which is short as well.
            if (got < count) (handle == a ? endedA : endedB) = true;
        }
    }
    EXPECT_TRUE(gotA == reference(smallStereo).pcm);
    EXPECT_TRUE(gotB == reference(smallMono).pcm);
}

// Every refusal leaves the slot free, the file closed and nothing allocated.
class Refusal : public PluginTest {
  protected:
    // Starts from a fresh library, since a second initialise without finalize is refused, and from
    // an empty log, so that the counts below belong to this file alone. A size of 0 stands for the
    // default working size.
    void expectRefused(const Bytes &file, const std::string &what, int32_t size = 0) {
        SCOPED_TRACE(what);
        p.finalize();
        clearMemoryFiles();
        addMemoryFile("bad.ogg", file);
        addMemoryFile("good.ogg", fixture(smallStereo));
        initializeWithMemoryFiles(1, size);
        const int64_t before = liveAllocations();
        EXPECT_EQ(p.open("bad.ogg", 0), -1);
        // The file has to be opened before its content can be judged, so a refusal shows as one
        // open matched by one close.
        EXPECT_EQ(memoryFileLog().opens, 1);
        EXPECT_EQ(memoryFileLog().closes, 1);
        EXPECT_EQ(openMemoryHandles(), 0);
        if (allocationsCounted()) {
            EXPECT_EQ(liveAllocations(), before);
        }
        // The only slot is free again: the next open gets as far as opening the file.
        EXPECT_EQ(p.open("bad.ogg", 0), -1);
        // A slot still held would have stopped the second attempt before the file was opened, and
        // the count would have stayed at 1.
        EXPECT_EQ(memoryFileLog().opens, 2);
        // The first page of the good file has 58 bytes, so below that working size the good file
        // is refused as well and proves nothing.
        if (size == 0 || size >= 58) {
            EXPECT_EQ(p.open("good.ogg", 0), 0);
        }
    }
};

TEST_F(Refusal, FilesThatAreNotOggVorbis) {
    const Bytes &good = fixture(smallStereo);
    const std::string text = "This is a text file, not a sound.\r\n";
    expectRefused(Bytes(), "an empty file");
    expectRefused(Bytes(text.begin(), text.end()), "a text file");
    Bytes junkFirst = good;
    // Moves each page by one byte, so the file no longer starts with the page marker although the
    // whole stream follows.
    junkFirst.insert(junkFirst.begin(), 'x');
    expectRefused(junkFirst, "one byte before the first page");
    // The packets start with 1, 3 and 5, the type bytes of the three Vorbis headers, but lack the
    // word "vorbis" after them.
    expectRefused(oggOfPackets({Bytes(30, 0x01), Bytes(10, 0x03), Bytes(100, 0x05)}, 77),
                  "an Ogg stream not of Vorbis");
    const std::string speex = "Speex   1.2rc1";
    expectRefused(oggOfPackets({Bytes(speex.begin(), speex.end())}, 9), "another codec's first packet");
    // A Vorbis identification header with a channel count of 0.
    Bytes identification(good.begin() + 28, good.begin() + 58);
    // The packet begins at byte 28, after a 27-byte page header and one length byte. Inside it
    // come the type byte, "vorbis" and a 4-byte version, which makes byte 11 the channel count.
    identification[11] = 0;
    expectRefused(oggOfPackets({identification}, 1), "a damaged identification header");
}

TEST_F(Refusal, FilesCutBeforeTheThirdHeader) {
    const Bytes &good = fixture(smallStereo);
    const std::vector<size_t> pages = pageOffsets(good);
    // The header pages have granule position 0; the first audio page starts after them.
    size_t headersEnd = 0;
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        uint64_t granule = 0;
        // The granule position is 8 bytes long and starts at offset 6 of the page header. It is
        // copied because that address need not be aligned.
        memcpy(&granule, &good[pages[i] + 6], 8);
        if (granule != 0) {
            headersEnd = pages[i];
            break;
        }
    }
    // Also stops the test if no audio page was found, because headersEnd is then still 0.
    ASSERT_GT(headersEnd, pages[1]);
    // The cuts fall inside the first page's header, one byte before that page is complete, exactly
    // after it, at several places in the later header pages, and one byte before the last of them
    // is complete. In each case the third header cannot be finished.
    for (size_t cut : {size_t(10), size_t(57), pages[1], pages[1] + 1, pages[1] + 40, (pages[1] + headersEnd) / 2,
                       headersEnd - 27, headersEnd - 1})
        expectRefused(Bytes(good.begin(), good.begin() + long(cut)), "cut at " + std::to_string(cut));

    // Cut right after the headers, it opens and ends at once.
    clearMemoryFiles();
    addMemoryFile("headers.ogg", Bytes(good.begin(), good.begin() + long(headersEnd)));
    p.finalize();
    initializeWithMemoryFiles(1, 0);
    const int32_t handle = p.open("headers.ogg", 0);
    // All three headers are there, so the open has what it needs. The missing audio shows only as
    // a first read of 0 bytes.
    ASSERT_EQ(handle, 0);
    uint8_t buffer[100];
    EXPECT_EQ(p.read(handle, buffer, 100), 0);
}

TEST_F(Refusal, HeadersThatLibvorbisRefuses) {
    const std::vector<Bytes> packets = packetsOf(fixture(smallStereo));
    ASSERT_GT(packets.size(), 4u);
    const Bytes &identification = packets[0], &comment = packets[1], &setup = packets[2];
    const Bytes audio = packets[3];
    // The identification header is accepted, the second is not.
    expectRefused(oggOfPackets({identification, Bytes(40, 0x03), Bytes(40, 0x05), audio}, 1),
                  "damaged comment and setup headers");
    // The first two are accepted, the third is not: its first codebook lost its sync pattern.
    ASSERT_EQ(memcmp(setup.data(), "\x05vorbis", 7), 0);
    // Byte 7 of the setup packet is the number of codebooks, and the first codebook follows with
    // its sync pattern "BCV". These checks make sure that the byte changed below is part of it.
    ASSERT_EQ(memcmp(setup.data() + 8, "BCV", 3), 0);
    Bytes damagedSetup = setup;
    // Inverts the whole byte: 'B', 0x42, becomes 0xBD.
    damagedSetup[8] ^= 0xFF;
    expectRefused(oggOfPackets({identification, comment, damagedSetup, audio}, 1), "damaged setup header");
    // The same headers rebuilt undamaged open, so the refusal above is the setup header's.
    p.finalize();
    clearMemoryFiles();
    addMemoryFile("rebuilt.ogg", oggOfPackets({identification, comment, setup, audio}, 1));
    initializeWithMemoryFiles(1, 0);
    EXPECT_EQ(p.open("rebuilt.ogg", 0), 0);
}

TEST_F(Refusal, FirstPageLongerThanTheWorkingSize) {
    const Bytes &good = fixture(smallStereo);
    // The second page starts where the first one ends, so its offset is the length of the first:
    // 27 bytes of header, 1 length byte and the 30-byte identification packet make 58.
    const int32_t firstPage = int32_t(pageOffsets(good)[1]);
    ASSERT_EQ(firstPage, 58);
    // Multiples of 4 are not rounded, so these sizes apply as given. 56 is the largest of them
    // below 58.
    for (int32_t size : {4, 8, 52, 56}) expectRefused(good, "working size " + std::to_string(size), size);

    // Once the first page fits, even tiny working sizes decode the whole stream.
    for (int32_t size : {firstPage, 64, 100}) {
        SCOPED_TRACE(size);
        p.finalize();
        clearMemoryFiles();
        addMemoryFile("a.ogg", good);
        initializeWithMemoryFiles(1, size);
        const int32_t handle = p.open("a.ogg", 0);
        ASSERT_EQ(handle, 0);
        EXPECT_TRUE(readToEnd(handle, 1500) == reference(smallStereo).pcm);
        // Each read asks for the working size rounded up to a multiple of 4: 58 becomes 60, while
        // 64 and 100 stay.
        for (int32_t asked : memoryFileLog().readCounts) ASSERT_EQ(asked, (size + 3) & ~3);
    }
}

TEST_F(Refusal, MoreChannelsThanTheSampleBuffersHoldSamples) {
    // Not one frame of 64 channels fits in buffers of 60 samples.
    const FixtureShape many{64, 8000, 0.2, Signal::sine};
    ASSERT_FALSE(fixture(many).empty());
    expectRefused(fixture(many), "64 channels in 60 samples", 60);

    // In buffers of 64 samples, one frame is converted at a time.
    p.finalize();
    clearMemoryFiles();
    addMemoryFile("many.ogg", fixture(many));
    initializeWithMemoryFiles(1, 64);
    const int32_t handle = p.open("many.ogg", 0);
    ASSERT_EQ(handle, 0);
    // A frame has 64 * 2 = 128 bytes, and 999 = 7 * 128 + 103, so the first read already ends
    // inside a frame and leaves the rest for the next.
    EXPECT_TRUE(readToEnd(handle, 999) == reference(many).pcm);
}

TEST_F(Refusal, AFailedReadDuringTheOpenFailsIt) {
    addMemoryFile("good.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(1, 0);
    ASSERT_EQ(p.open("good.ogg", 0), 0);
    // An undisturbed open shows how many reads it makes. The loop below then lets each of them be
    // the first to fail.
    const int readsOfAnOpen = memoryFileLog().reads;
    ASSERT_GE(readsOfAnOpen, 2);
    p.close(0);
    for (int failing = 1; failing <= readsOfAnOpen; ++failing) {
        SCOPED_TRACE(failing);
        // Clearing drops the files along with the log, so the file is added again. The library
        // stays initialised, so each refused open must also leave the only slot free for the next
        // round.
        clearMemoryFiles();
        addMemoryFile("good.ogg", fixture(smallStereo));
        failMemoryReadsFrom(failing);
        const int64_t before = liveAllocations();
        EXPECT_EQ(p.open("good.ogg", 0), -1);
        EXPECT_EQ(openMemoryHandles(), 0);
        if (allocationsCounted()) {
            EXPECT_EQ(liveAllocations(), before);
        }
    }
}

TEST_F(PluginTest, AFailedReadDuringDecodingEndsTheStream) {
    const FixtureShape shape = decodeShapes[3];
    addMemoryFile("a.ogg", fixture(shape));
    initializeWithMemoryFiles(1, 0);
    ASSERT_EQ(p.open("a.ogg", 0), 0);
    const int readsOfAnOpen = memoryFileLog().reads;
    p.close(0);
    const Bytes &expected = reference(shape).pcm;
    // At 4096 bytes a read, this leaves file data unread even when the fifth read after the open
    // fails.
    ASSERT_GT(fixture(shape).size(), 8u * 4096) << "a file of many reads";
    for (int extra : {1, 2, 5}) {
        SCOPED_TRACE(extra);
        clearMemoryFiles();
        addMemoryFile("a.ogg", fixture(shape));
        // The open itself gets all its reads, so the failure strikes while PCM is being read.
        failMemoryReadsFrom(readsOfAnOpen + extra);
        ASSERT_EQ(p.open("a.ogg", 0), 0);
        const Bytes got = readToEnd(0, 4096);
        EXPECT_LT(got.size(), expected.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin())) << "a prefix of the stream";
        const int readsAtTheEnd = memoryFileLog().reads;
        uint8_t buffer[16];
        // The failed file read is not passed on as -1: the stream counts as ended and returns 0.
        EXPECT_EQ(p.read(0, buffer, 16), 0);
        EXPECT_EQ(memoryFileLog().reads, readsAtTheEnd) << "nothing more is read after the end";
        EXPECT_EQ(p.close(0), 0);
    }
}

TEST_F(PluginTest, DamagedAudioIsSkippedAndTheStreamStillEnds) {
    const FixtureShape shape = decodeShapes[3];
    const Bytes &good = fixture(shape);
    const std::vector<size_t> pages = pageOffsets(good);
    ASSERT_GT(pages.size(), 8u);
    // With more than 8 pages the middle one lies well behind the headers, so the open succeeds and
    // audio remains on both sides.
    const size_t damaged = pages[pages.size() / 2];
    Bytes bad = good;
    // Byte 30 lies past the fixed 27-byte page header, so the page marker and the stored checksum
    // stay as they were. A nonzero mask changes each of the 30 bytes.
    for (size_t i = damaged + 30; i < damaged + 60; ++i) bad[i] ^= 0x5A; // its checksum fails
    addMemoryFile("bad.ogg", bad);
    initializeWithMemoryFiles(1, 0);
    ASSERT_EQ(p.open("bad.ogg", 0), 0);
    const Bytes got = readToEnd(0, 4096);
    const Bytes &expected = reference(shape).pcm;
    EXPECT_LT(got.size(), expected.size()) << "the damaged page's audio is missing";
    // Decoding must go on after the gap: a stream given up early could fall below a third.
    EXPECT_GT(got.size(), expected.size() / 3);
    // Everything before the damaged page is intact.
    const size_t intact = got.size() / 4;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(intact), expected.begin()));
}

TEST_F(PluginTest, OnlyTheFirstStreamOfAChainedFileIsDecoded) {
    Bytes chained = fixture(smallStereo);
    const Bytes &second = fixture(smallMono);
    chained.insert(chained.end(), second.begin(), second.end());
    addMemoryFile("chained.ogg", chained);
    initializeWithMemoryFiles(1, 0);
    ASSERT_EQ(p.open("chained.ogg", 0), 0);
    // The first stream is stereo and the second mono. The end of the first counts as the end,
    // although the file goes on.
    EXPECT_TRUE(readToEnd(0, 4096) == reference(smallStereo).pcm);
}

} // namespace
