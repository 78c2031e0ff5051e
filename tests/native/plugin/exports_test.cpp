// The exported surface: description, table, file-function binding, handle checks, format query.
#include <cstring>
#include <string>

#include "plugin_test.h"

namespace {

// Checks the exported calls by what a caller can see: return values, the bytes of the records they
// fill, and the calls that reach the file functions. The calls share one table of slots and one
// set of file functions. Initialise creates the table and binds the built-in functions, so
// functions of the caller's own have to be set after it. An open on an uninitialised library does
// the same with default sizes, and finalize drops the table, after which calls on a handle return
// -1.
TEST(PluginLibrary, ExportsTheTenNames) {
    EXPECT_EQ(exportedNameCount(), 10);
}

TEST_F(PluginTest, PluginInfoHoldsFiveWordsAndTheZeroFilledDescription) {
    // The 8 extra bytes are guards: with the fill value they show whether the call writes beyond
    // the record.
    uint8_t record[sizeof(PluginInfo) + 8];
    memset(record, 0xAB, sizeof record);
    EXPECT_EQ(p.getPluginInfo(reinterpret_cast<PluginInfo *>(record)), 0);

    const int32_t words[5] = {1, 1, 0, 0, 0};
    EXPECT_EQ(memcmp(record, words, sizeof words), 0);
    const std::string text = "OXVORBIS.DLL\nOgg Vorbis Interface\n"
                             "Ogg Vorbis and Xiphophorus are trademarks(TM) of Xiphopphorus.";
    ASSERT_EQ(text.size(), 96u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(record + 20)), text);
    // The five words take 20 bytes and the text 96, so zeros must run from byte 116 up to 276, the
    // end of the 256-byte description.
    for (size_t i = 20 + text.size(); i < 276; ++i) ASSERT_EQ(record[i], 0) << "byte " << i;
    for (size_t i = 276; i < sizeof record; ++i) EXPECT_EQ(record[i], 0xAB) << "byte " << i;
}

TEST_F(PluginTest, SupportedExtensionsNeedFourBytes) {
    const struct { int32_t size, result; } cases[] = {{-5, -1}, {0, -1}, {3, -1}, {4, 1}, {100, 1}};
    for (const auto &c : cases) {
        char buffer[8];
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(p.getSupportedExtensions(buffer, c.size), c.result) << c.size;
        // Three letters and the terminator make the four bytes needed. Even a stated size of 100
        // changes only these, and a refused size changes none.
        if (c.result == 1) EXPECT_EQ(memcmp(buffer, "OGG\0xxxx", 8), 0) << c.size;
        else EXPECT_EQ(memcmp(buffer, "xxxxxxxx", 8), 0) << c.size;
    }
}

// The slot count shows in the handle check, the working size in the reads asked of the file.
TEST_F(PluginTest, InitializeDefaultsAndRoundsItsCounts) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    // Counts and sizes of 0 or less take the defaults, 16 and 4096. Other sizes are rounded up to
    // a multiple of 4: 1001 gives 1004 and 8191 gives 8192.
    const struct {
        int32_t count, size, slots, bufferSize;
    } cases[] = {{0, 0, 16, 4096}, {5, 1001, 5, 1004}, {-3, 4096, 16, 4096},
                 {1, 4, 1, 4},     {2, -7, 2, 4096},   {1, 8191, 1, 8192}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << ", " << c.size);
        initializeWithMemoryFiles(c.count, c.size);
        // Closing a free slot returns 0 and an index beyond the table returns -1, so the number of
        // slots can be probed without opening a file.
        EXPECT_EQ(p.close(c.slots - 1), 0);
        EXPECT_EQ(p.close(c.slots), -1);
        const int32_t handle = p.open("a.ogg", 0);
        // With a working size of 4 not even the first page fits, and no file opens.
        EXPECT_EQ(handle, c.bufferSize == 4 ? -1 : 0);
        if (handle >= 0) readToEnd(handle, 4096);
        ASSERT_FALSE(memoryFileLog().readCounts.empty());
        for (int32_t asked : memoryFileLog().readCounts) ASSERT_EQ(asked, c.bufferSize);
        // Needed before the next case, because an initialise on an initialised library is refused.
        p.finalize();
        clearMemoryFiles();
        addMemoryFile("a.ogg", fixture(smallStereo));
    }
}

TEST_F(PluginTest, SizesThatCannotBeRoundedUpAreRefused) {
    // Rounding adds up to 3 and would pass INT32_MAX for these three. INT32_MAX - 3 is already a
    // multiple of 4.
    for (int32_t size : {INT32_MAX, INT32_MAX - 1, INT32_MAX - 2}) {
        EXPECT_EQ(p.initialize(1, size), -1) << size;
        EXPECT_EQ(p.close(0), -1) << "still uninitialised";
    }
}

TEST_F(PluginTest, SecondInitializeIsRefusedAndChangesNothing) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(3, 100);
    EXPECT_EQ(p.initialize(5, 200), -1);
    // Slot 2 exists and slot 3 does not, so the table still has the three slots of the first call
    // and not five.
    EXPECT_EQ(p.close(2), 0);
    EXPECT_EQ(p.close(3), -1);
    // Nor are the file functions put back: the memory files still serve the open.
    const int32_t handle = p.open("a.ogg", 0);
    ASSERT_EQ(handle, 0);
    for (int32_t asked : memoryFileLog().readCounts) ASSERT_EQ(asked, 100);
}

TEST_F(PluginTest, FileFunctionsSetBeforeInitializeAreUndoneByIt) {
    TempFolder folder;
    const std::string name = folder.write("a.ogg", fixture(smallStereo));
    const FileFunctions functions = memoryFileFunctions();
    // Set too early on purpose: the initialise that follows binds the built-in functions over
    // these.
    p.setFileFunctions(&functions);
    ASSERT_EQ(p.initialize(0, 0), 0);
    const int32_t handle = p.open(name.c_str(), 0);
    ASSERT_EQ(handle, 0);
    EXPECT_EQ(readToEnd(handle, 4096), reference(smallStereo).pcm);
    // Not even a failed attempt was logged, so the memory functions were never asked for this
    // file.
    EXPECT_EQ(memoryFileLog().opens + memoryFileLog().failedOpens + memoryFileLog().reads, 0);
}

TEST_F(PluginTest, FileFunctionsSetBeforeTheImplicitInitializeAreUndoneByIt) {
    TempFolder folder;
    const std::string name = folder.write("a.ogg", fixture(smallStereo));
    const FileFunctions functions = memoryFileFunctions();
    p.setFileFunctions(&functions);
    // Here the open itself initialises, and it has to bind the built-in functions before it opens
    // the file.
    const int32_t handle = p.open(name.c_str(), 0);
    ASSERT_EQ(handle, 0);
    EXPECT_EQ(readToEnd(handle, 4096), reference(smallStereo).pcm);
    EXPECT_EQ(memoryFileLog().opens + memoryFileLog().failedOpens + memoryFileLog().reads, 0);
}

int readsThroughTest = 0;
// Must have the calling convention of the table entries. It passes the call on to the platform's
// read, so it works on handles from the built-in open but not on those of the memory files.
int32_t FILE_CALL countingPlatformRead(int32_t file, void *destination, int32_t count) {
    ++readsThroughTest;
    return platformRead(file, destination, count);
}

TEST_F(PluginTest, PartialRecordReplacesOnlyItsEntries) {
    TempFolder folder;
    const std::string name = folder.write("a.ogg", fixture(smallStereo));
    const int handlesBefore = openHandleCount();
    ASSERT_EQ(p.initialize(0, 0), 0);
    // The entries are open, close, read and seek, in that order. A null entry keeps the function
    // bound before.
    const FileFunctions onlyRead = {nullptr, nullptr, countingPlatformRead, nullptr};
    EXPECT_EQ(p.setFileFunctions(&onlyRead), 0);
    readsThroughTest = 0;
    // The built-in open and close work on the real file, our read reads it.
    const int32_t handle = p.open(name.c_str(), 0);
    ASSERT_EQ(handle, 0);
    EXPECT_EQ(openHandleCount(), handlesBefore + 1);
    EXPECT_EQ(readToEnd(handle, 777), reference(smallStereo).pcm);
    // A read brings at most 4096 bytes, so a file of 10000 bytes needs at least 10000 / 4096 + 1 =
    // 3 reads.
    EXPECT_GE(readsThroughTest, int(fixture(smallStereo).size() / 4096) + 1);
    EXPECT_EQ(p.close(handle), 0);
    EXPECT_EQ(openHandleCount(), handlesBefore);

    // Then open and close from a record of their own; the read stays ours.
    addMemoryFile("b.ogg", fixture(smallMono));
    const FileFunctions openAndClose = {memoryOpen, memoryClose, nullptr, nullptr};
    p.setFileFunctions(&openAndClose);
    readsThroughTest = 0;
    EXPECT_EQ(p.open("b.ogg", 0), -1); // our read cannot read a memory handle
    EXPECT_GT(readsThroughTest, 0);
    EXPECT_EQ(memoryFileLog().opens, 1);
    // The refused open still closes its file, and does so through the newly bound close.
    EXPECT_EQ(memoryFileLog().closes, 1);
    EXPECT_EQ(openMemoryHandles(), 0);
}

TEST_F(PluginTest, NullRecordRestoresTheBuiltInFunctions) {
    TempFolder folder;
    const std::string name = folder.write("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(0, 0);
    // A null record puts all the functions back, unlike a null entry inside a record, which
    // changes nothing.
    EXPECT_EQ(p.setFileFunctions(nullptr), 0);
    const int32_t handle = p.open(name.c_str(), 0);
    ASSERT_EQ(handle, 0);
    EXPECT_EQ(readToEnd(handle, 4096), reference(smallStereo).pcm);
    EXPECT_EQ(p.close(handle), 0);
    EXPECT_EQ(memoryFileLog().opens + memoryFileLog().failedOpens + memoryFileLog().reads + memoryFileLog().closes, 0);
}

TEST_F(PluginTest, FileFunctionsAreCalledAsDocumented) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    addMemoryFile("b.ogg", fixture(smallMono));
    initializeWithMemoryFiles(4, 0);
    EXPECT_EQ(p.open("missing.ogg", 0), -1);
    const int32_t a = p.open("a.ogg", 0), b = p.open("b.ogg", 0);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    readToEnd(a, 5000);
    readToEnd(b, 5000);
    p.close(a);
    p.close(b);
    const MemoryFileLog &log = memoryFileLog();
    // One entry for each attempt, the missing file included: the mode reaches the file function as
    // it was given.
    EXPECT_EQ(log.openModes, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(log.failedOpens, 1);
    // The log must hold the file functions' own handles, not the slot numbers 0 and 1 that the
    // caller uses.
    EXPECT_EQ(log.closedHandles, (std::vector<int32_t>{firstMemoryHandle, firstMemoryHandle + 1}));
    EXPECT_EQ(log.foreignHandles, 0) << "every handle passed on unchanged";
    EXPECT_EQ(log.seeks, 0);
}

TEST_F(PluginTest, OpenWithoutInitializeMakesSixteenSlotsOf4096Bytes) {
    TempFolder folder;
    const std::string name = folder.write("a.ogg", fixture(smallStereo));
    // None of these is closed, so each takes the next slot, and the seventeenth open finds none
    // free.
    for (int32_t expected = 0; expected < 16; ++expected) ASSERT_EQ(p.open(name.c_str(), 0), expected);
    EXPECT_EQ(p.open(name.c_str(), 0), -1);
    EXPECT_EQ(p.close(16), -1);
    EXPECT_EQ(p.close(15), 0);
    // The built-in functions were installed; the working size shows with ours.
    addMemoryFile("b.ogg", fixture(smallMono));
    const FileFunctions functions = memoryFileFunctions();
    p.setFileFunctions(&functions);
    // Slot 15 was just closed and is the only free one, so the open that uses the memory functions
    // must land there.
    EXPECT_EQ(p.open("b.ogg", 0), 15);
    ASSERT_FALSE(memoryFileLog().readCounts.empty());
    for (int32_t asked : memoryFileLog().readCounts) EXPECT_EQ(asked, 4096);
    EXPECT_EQ(memoryFileLog().opens, 1);
}

TEST_F(PluginTest, OpenTakesTheLowestFreeSlotAndReusesHandles) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(3, 0);
    EXPECT_EQ(p.open("a.ogg", 0), 0);
    EXPECT_EQ(p.open("a.ogg", 0), 1);
    EXPECT_EQ(p.open("a.ogg", 0), 2);
    const int opensWhenFull = memoryFileLog().opens;
    EXPECT_EQ(p.open("a.ogg", 0), -1);
    EXPECT_EQ(memoryFileLog().opens, opensWhenFull) << "no file is opened without a slot";
    EXPECT_EQ(p.close(1), 0);
    EXPECT_EQ(p.open("a.ogg", 0), 1);
    // Closing 2 before 0 tells the lowest free slot from the one freed first: the next open must
    // give 0.
    EXPECT_EQ(p.close(2), 0);
    EXPECT_EQ(p.close(0), 0);
    EXPECT_EQ(p.open("a.ogg", 0), 0);
    EXPECT_EQ(p.open("a.ogg", 0), 2);
    // A failed open leaves its slot free for the next.
    EXPECT_EQ(p.close(1), 0);
    EXPECT_EQ(p.open("missing.ogg", 0), -1);
    EXPECT_EQ(p.open("a.ogg", 0), 1);
}

TEST_F(PluginTest, HandlesOutOfRangeAreRefused) {
    initializeWithMemoryFiles(4, 0);
    uint8_t buffer[16];
    PcmFormat format;
    // With four slots, 4 is the first index out of range. The extreme values check that the
    // comparison holds at both ends of the type.
    for (int32_t handle : {-1, 4, 5, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(p.close(handle), -1) << handle;
        EXPECT_EQ(p.read(handle, buffer, sizeof buffer), -1) << handle;
        EXPECT_EQ(p.getFileInfo(handle, &format), -1) << handle;
    }
    // Free slots within range.
    EXPECT_EQ(p.close(3), 0);
    EXPECT_EQ(p.close(0), 0);
    // A slot without a stream reads like one at its end: 0 bytes and no error.
    EXPECT_EQ(p.read(3, buffer, sizeof buffer), 0);
}

TEST_F(PluginTest, StreamCallsBeforeInitializeAndAfterFinalizeAreRefused) {
    uint8_t buffer[16];
    PcmFormat format;
    p.finalize(); // before any Initialize: nothing happens
    p.finalize();
    EXPECT_EQ(p.read(0, buffer, sizeof buffer), -1);
    EXPECT_EQ(p.close(0), -1);
    EXPECT_EQ(p.getFileInfo(0, &format), -1);
    EXPECT_EQ(p.lseek(0, 0, 0), -1);

    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(2, 0);
    ASSERT_EQ(p.open("a.ogg", 0), 0);
    // The stream is still open, so finalize has to end it as well. Its old handle is refused
    // afterwards.
    p.finalize();
    EXPECT_EQ(p.read(0, buffer, sizeof buffer), -1);
    EXPECT_EQ(p.close(0), -1);
    EXPECT_EQ(p.getFileInfo(0, &format), -1);

    // Open initialises afresh: sixteen slots again.
    TempFolder folder;
    const std::string name = folder.write("a.ogg", fixture(smallStereo));
    EXPECT_EQ(p.open(name.c_str(), 0), 0);
    // Slot 15 exists, so the two slots from before the finalize did not carry over.
    EXPECT_EQ(p.close(15), 0);
    EXPECT_EQ(p.close(16), -1);
}

TEST_F(PluginTest, FinalizeClosesTheOpenStreamsInIndexOrder) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(5, 0);
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(p.open("a.ogg", 0), i);
    Bytes buffer(1000);
    // The slots are now in different states: 0 is unread, 2 is in the middle, and 3 is read to its
    // end and 1 closed below. Finalize has to cope with each.
    p.read(2, buffer.data(), 1000);
    for (;;) // slot 3 read to its end
        if (p.read(3, buffer.data(), 1000) < 1000) break;
    ASSERT_EQ(p.close(1), 0);
    const int64_t allocationsOpen = liveAllocations();
    p.finalize();
    // The memory files number their handles in the order of the opens, so slot i holds
    // firstMemoryHandle + i.
    const std::vector<int32_t> expected = {firstMemoryHandle + 1, firstMemoryHandle, firstMemoryHandle + 2,
                                           firstMemoryHandle + 3};
    EXPECT_EQ(memoryFileLog().closedHandles, expected); // slot 1's close came first
    EXPECT_EQ(openMemoryHandles(), 0);
    if (allocationsCounted()) {
        EXPECT_LT(liveAllocations(), allocationsOpen);
    }
}

TEST_F(PluginTest, LseekRefusesAndTheNextReadContinues) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(1, 0);
    const int32_t handle = p.open("a.ogg", 0);
    ASSERT_EQ(handle, 0);
    Bytes first(1001);
    // 1001 is odd, so the read stops in the middle of a 16-bit sample and leaves its second byte
    // in the carry.
    ASSERT_EQ(p.read(handle, first.data(), 1001), 1001);
    for (auto args : {std::pair{0, 0}, std::pair{0, 1}, std::pair{-5, 2}, std::pair{12345, 7}})
        EXPECT_EQ(p.lseek(handle, args.first, args.second), -1);
    EXPECT_EQ(p.lseek(-1, 0, 0), -1);
    EXPECT_EQ(p.lseek(7, 0, 0), -1);
    EXPECT_EQ(memoryFileLog().seeks, 0);
    Bytes all = first;
    const Bytes rest = readToEnd(handle, 999);
    all.insert(all.end(), rest.begin(), rest.end());
    // The joined bytes match only if the refused seeks moved nothing and dropped nothing from the
    // carry.
    EXPECT_EQ(all, reference(smallStereo).pcm);
}

TEST_F(PluginTest, FileInfoDescribesTheStreamsPcm) {
    const FixtureShape shapes[] = {{2, 44100, 0.3, Signal::sine},
                                   {1, 8000, 0.3, Signal::sine},
                                   {1, 22050, 0.3, Signal::sine},
                                   {2, 11025, 0.3, Signal::sine},
                                   {6, 48000, 0.3, Signal::sine}};
    initializeWithMemoryFiles(8, 0);
    for (const FixtureShape &shape : shapes) {
        addMemoryFile(describe(shape), fixture(shape));
        const int32_t handle = p.open(describe(shape).c_str(), 0);
        ASSERT_GE(handle, 0) << describe(shape);
        uint8_t record[24];
        memset(record, 0xEE, sizeof record);
        // The 18-byte record is written at offset 2, which leaves 2 guard bytes before it and 4
        // behind it.
        EXPECT_EQ(p.getFileInfo(handle, reinterpret_cast<PcmFormat *>(record + 2)), 0);
        const uint32_t c = uint32_t(shape.channels), r = uint32_t(shape.rate);
        // Two bytes for each sample: stereo at 44100 Hz gives 2 * 44100 * 2 = 176400, or 0x2B110,
        // stored low byte first as 10 B1 02 00.
        const uint32_t perSecond = c * r * 2;
        // Between the guards stand the format tag 1, the channels, the rate, the bytes per second,
        // the bytes of a frame, 16 bits per sample and a last word of 0, as in a WAVEFORMATEX for
        // PCM.
        const uint8_t expected[24] = {0xEE,
                                      0xEE,
                                      1,
                                      0,
                                      uint8_t(c),
                                      0,
                                      uint8_t(r),
                                      uint8_t(r >> 8),
                                      uint8_t(r >> 16),
                                      uint8_t(r >> 24),
                                      uint8_t(perSecond),
                                      uint8_t(perSecond >> 8),
                                      uint8_t(perSecond >> 16),
                                      uint8_t(perSecond >> 24),
                                      uint8_t(c * 2),
                                      0,
                                      16,
                                      0,
                                      0,
                                      0,
                                      0xEE,
                                      0xEE,
                                      0xEE,
                                      0xEE};
        EXPECT_EQ(memcmp(record, expected, sizeof record), 0) << describe(shape);
        // After the close the slot still reports its last stream.
        EXPECT_EQ(p.close(handle), 0);
        PcmFormat after{};
        EXPECT_EQ(p.getFileInfo(handle, &after), 0);
        EXPECT_EQ(memcmp(&after, expected + 2, 18), 0) << describe(shape);
    }
}

} // namespace
