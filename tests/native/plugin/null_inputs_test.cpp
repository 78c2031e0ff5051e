// Null records, names and buffers handed to the exports: refused with -1, and nothing else
// happens. (A null file-function record restores the built-in functions: exports_test.cpp.)
#include <climits>
#include <cstring>

#include "plugin_test.h"

namespace {

TEST_F(PluginTest, NullDescriptionRecordsAndExtensionBuffersAreRefused) {
    EXPECT_EQ(p.getPluginInfo(nullptr), -1);
    for (int32_t size : {INT32_MIN, -1, 0, 3, 4, 5, 100, INT32_MAX})
        EXPECT_EQ(p.getSupportedExtensions(nullptr, size), -1) << size;
    // The same calls with room still answer.
    PluginInfo info;
    EXPECT_EQ(p.getPluginInfo(&info), 0);
    char buffer[4];
    EXPECT_EQ(p.getSupportedExtensions(buffer, 4), 1);
}

TEST_F(PluginTest, OpenOfANullNameIsRefusedBeforeAnythingHappens) {
    // Uninitialised, it does not initialise: the Initialize after it still succeeds.
    EXPECT_EQ(p.open(nullptr, 0), -1);
    EXPECT_EQ(p.close(0), -1);
    EXPECT_EQ(p.initialize(2, 0), 0);
    p.finalize();

    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(2, 0);
    for (int32_t mode : {0, 1, -1}) EXPECT_EQ(p.open(nullptr, mode), -1);
    EXPECT_TRUE(memoryFileLog().openModes.empty()) << "the open file function was not called";
    // Both slots are still free.
    EXPECT_EQ(p.open("a.ogg", 0), 0);
    EXPECT_EQ(p.open("a.ogg", 0), 1);
}

TEST_F(PluginTest, ReadIntoANullBufferIsRefusedAndTheStreamGoesOn) {
    const Bytes &expected = reference(smallStereo).pcm;
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(3, 0);
    ASSERT_EQ(p.open("a.ogg", 0), 0);
    ASSERT_EQ(p.open("a.ogg", 0), 1);
    Bytes got(1001);
    ASSERT_EQ(p.read(0, got.data(), 1001), 1001);

    const struct {
        int32_t count, result;
    } cases[] = {{1, -1}, {4096, -1}, {INT32_MAX, -1}, {0, 0}, {-1, 0}, {INT32_MIN, 0}};
    const int readsBefore = memoryFileLog().reads;
    for (const auto &c : cases) {
        EXPECT_EQ(p.read(0, nullptr, c.count), c.result) << "open stream, count " << c.count;
        EXPECT_EQ(p.read(2, nullptr, c.count), c.result) << "free slot, count " << c.count;
        EXPECT_EQ(p.read(3, nullptr, c.count), -1) << "out of range, count " << c.count;
        EXPECT_EQ(p.read(-1, nullptr, c.count), -1) << "out of range, count " << c.count;
    }
    EXPECT_EQ(memoryFileLog().reads, readsBefore) << "nothing was decoded";
    // The stream goes on from where the last real read stopped.
    const Bytes rest = readToEnd(0, 777);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_TRUE(got == expected);
    // An ended stream refuses the same way.
    for (const auto &c : cases) EXPECT_EQ(p.read(0, nullptr, c.count), c.result) << "ended, count " << c.count;

    p.finalize();
    EXPECT_EQ(p.read(0, nullptr, 100), -1) << "uninitialised";
    EXPECT_EQ(p.read(0, nullptr, 0), -1) << "uninitialised";
}

TEST_F(PluginTest, FileInfoIntoANullRecordIsRefused) {
    addMemoryFile("a.ogg", fixture(smallStereo));
    initializeWithMemoryFiles(2, 0);
    ASSERT_EQ(p.open("a.ogg", 0), 0);
    for (int32_t handle : {0, 1, 2, -1}) EXPECT_EQ(p.getFileInfo(handle, nullptr), -1) << handle;
    // The stream itself is untouched.
    PcmFormat format;
    EXPECT_EQ(p.getFileInfo(0, &format), 0);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_TRUE(readToEnd(0, 4096) == reference(smallStereo).pcm);
    p.finalize();
    EXPECT_EQ(p.getFileInfo(0, nullptr), -1) << "uninitialised";
}

} // namespace
