// The same slot opened, read to its end and closed many times: no growth of memory or handles.
#include "plugin_test.h"

namespace {

// Checks for leaks by comparing counts of live allocations and open handles taken between streams,
// when everything opened has been closed again. Each test runs a few warm-up rounds, takes a
// baseline, repeats the same round 200 times and expects the counts unchanged. One test reads a
// real file through the built-in functions, the other uses memory files and also ends streams
// early or has them refused.
struct Counts {
    int64_t allocations;
    int handles;
};
Counts counts() {
    return {liveAllocations(), openHandleCount()};
}

TEST_F(PluginTest, RepeatedStreamsThroughTheBuiltInFunctionsLeakNothing) {
    TempFolder folder;
    const FixtureShape shape{2, 22050, 0.5, Signal::sine};
    const std::string name = folder.write("A.OGG", fixture(shape));
    const Bytes &expected = reference(shape).pcm;
    // With a single slot, every later open returns 0 only if the close before it freed that slot.
    ASSERT_EQ(p.initialize(1, 0), 0);
    Bytes buffer(8192);
    auto oneStream = [&](int round) {
        const int32_t handle = p.open(name.c_str(), 0);
        ASSERT_EQ(handle, 0) << round;
        size_t total = 0;
        for (int32_t got; (got = p.read(handle, buffer.data(), 4096)) == 4096;) total += 4096;
        ASSERT_EQ(p.close(handle), 0);
        (void)total;
    };
    // Anything allocated once on first use settles here, before the baseline, so that only growth
    // per round shows.
    for (int round = 0; round < 5; ++round) oneStream(round);
    const Counts warm = counts();
    for (int round = 0; round < 200; ++round) oneStream(round);
    const Counts after = counts();
    EXPECT_EQ(after.handles, warm.handles);
    if (allocationsCounted()) {
        EXPECT_EQ(after.allocations, warm.allocations);
    }
    // And the stream is still decoded whole.
    const int32_t handle = p.open(name.c_str(), 0);
    EXPECT_TRUE(readToEnd(handle, 4096) == expected);
}

TEST_F(PluginTest, RepeatedStreamsOfEveryEndingLeakNothing) {
    const FixtureShape shape{1, 11025, 0.5, Signal::sine};
    const Bytes &good = fixture(shape);
    addMemoryFile("a.ogg", good);
    addMemoryFile("cut.ogg", Bytes(good.begin(), good.begin() + 300));
    addMemoryFile("text.ogg", Bytes(100, 'x'));
    initializeWithMemoryFiles(1, 0);
    Bytes buffer(8192);
    auto oneRound = [&] {
        // Read to the end, closed in the middle, closed before any read, refused twice.
        int32_t handle = p.open("a.ogg", 0);
        // Half a second of mono at 11025 Hz is about 11025 bytes: three full reads, then a short
        // one that ends the loop.
        while (p.read(handle, buffer.data(), 3000) == 3000) {}
        p.close(handle);
        handle = p.open("a.ogg", 0);
        p.read(handle, buffer.data(), 1234);
        p.close(handle);
        handle = p.open("a.ogg", 0);
        p.close(handle);
        // A refused open gives no handle to close, so the plug-in itself must release whatever it
        // had acquired.
        EXPECT_EQ(p.open("cut.ogg", 0), -1);
        EXPECT_EQ(p.open("text.ogg", 0), -1);
    };
    for (int round = 0; round < 5; ++round) oneRound();
    const Counts warm = counts();
    for (int round = 0; round < 200; ++round) oneRound();
    EXPECT_EQ(openMemoryHandles(), 0);
    EXPECT_EQ(memoryFileLog().opens, memoryFileLog().closes);
    if (allocationsCounted()) {
        EXPECT_EQ(liveAllocations(), warm.allocations);
    }
    EXPECT_EQ(openHandleCount(), warm.handles);
}

} // namespace
