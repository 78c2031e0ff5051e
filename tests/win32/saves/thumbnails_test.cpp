// Thumbnails written from our engine's snapshots into real files.
#include <gtest/gtest.h>

#include "host/engine/value_blocks_core.h"
#include "host/saves/saves.h"
#include "tests/win32/saves/saves_fixture.h"
#include "tests/harness/blocked_names.h"
#include "tests/harness/engine_recorder.h"
#include "tests/harness/trace.h"

namespace {

// Runs writeThumbnail against a fake engine and a real folder, then reads the written bytes back.
// Each test sets fake.snapshot before the call, since the picture is made from it, and SetUp
// renews the host state, folder and engine every time. Success is 0; a failure is -1 and must
// leave the folder's pictures as they were.
class Thumbnails : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        folder.install();
        installFakeEngine();
    }
    SaveFolder folder;
};

TEST_F(Thumbnails, RedCellCornersMakeAnAllRedPicture) {
    fake.snapshot = makeSnapshot([](int x, int y, uint8_t *p) {
        p[0] = 0;
        p[1] = 0;
        // Only one pixel in each 8 by 8 cell is red, so averaging a cell would give about 255 / 64
        // = 3, not 255.
        p[2] = x % 8 == 0 && y % 8 == 0 ? 255 : 0;
    });
    EXPECT_EQ(writeThumbnail(SaveOrigin::fromMenu, "VESK0003.BMP"), 0);
    EXPECT_EQ(recordedEngineCalls(), std::vector<std::string>{"OXM_GetScreenSnapshot -16 0 0 0 1"});
    const Bytes file = readFileBlock(folder.path("VESK0003.BMP"));
    ASSERT_EQ(file.size(), 54u + 22500u);
    EXPECT_EQ(int32_t(loadU32(file.data() + 18)), 100);
    EXPECT_EQ(int32_t(loadU32(file.data() + 22)), 75);
    // 54 + 800 * 600 * 3 = 1440054, the snapshot's size, although the thumbnail file holds only
    // 22554 bytes.
    EXPECT_EQ(loadU32(file.data() + 2), 1440054u) << "the snapshot's other header fields stay";
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 18), Bytes(fake.snapshot.begin(), fake.snapshot.begin() + 18));
    EXPECT_EQ(Bytes(file.begin() + 26, file.begin() + 54),
              Bytes(fake.snapshot.begin() + 26, fake.snapshot.begin() + 54));
    // A row is 100 * 3 = 300 bytes, already a multiple of 4, so no padding breaks the steps of
    // three.
    for (size_t i = 54; i < file.size(); i += 3) {
        ASSERT_EQ(file[i], 0) << i;
        ASSERT_EQ(file[i + 1], 0) << i;
        ASSERT_EQ(file[i + 2], 255) << i;
    }
    for (HLOCAL block : fake.givenOut) EXPECT_EQ(LocalSize(block), 0u) << "snapshot released";
}

TEST_F(Thumbnails, NoSnapshotOrAShortOneLeavesTheOldPicture) {
    fake.snapshot = plainSnapshot(5, 6, 7);
    ASSERT_EQ(writeThumbnail(SaveOrigin::byScript, "VESK0001.BMP"), 0);
    const Bytes old = readFileBlock(folder.path("VESK0001.BMP"));
    fake.snapshot.clear();
    EXPECT_EQ(writeThumbnail(SaveOrigin::byScript, "VESK0001.BMP"), -1);
    // Not empty, but far too short for the pixels.
    fake.snapshot = Bytes(1000, 9);
    EXPECT_EQ(writeThumbnail(SaveOrigin::byScript, "VESK0001.BMP"), -1);
    EXPECT_EQ(readFileBlock(folder.path("VESK0001.BMP")), old);
    EXPECT_EQ(writeThumbnail(SaveOrigin::byScript, "VESK0002.BMP"), -1);
    // With no old picture to keep, a failure must not leave a new file either.
    EXPECT_FALSE(fileExistsAt(folder.path("VESK0002.BMP")));
    for (HLOCAL block : fake.givenOut) EXPECT_EQ(LocalSize(block), 0u) << "snapshot released";
}

TEST_F(Thumbnails, APictureThatCannotBeCreatedIsReported) {
    fake.snapshot = plainSnapshot(5, 6, 7);
    // A folder with something in it at every temporary name (an empty one is removed, and one
    // name taken leaves the others).
    const TemporaryNamesBlocked blocked(folder.path("VESK0004.BMP"));
    ASSERT_TRUE(blocked.ready());
    EXPECT_EQ(writeThumbnail(SaveOrigin::byScript, "VESK0004.BMP"), -1);
    EXPECT_FALSE(fileExistsAt(folder.path("VESK0004.BMP")));
}

} // namespace
