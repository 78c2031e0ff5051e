// What a failed save is called, how the waiting failures merge, and the names a file that
// cannot be used is moved to.
#include "host/engine/save_failures_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A slot number is exactly four decimal digits: "VESK0042.BMP" gives 42 with its leading zeros
// dropped, while three digits or a letter among them make the name "other". Kinds without a number
// report slot 0.
TEST(SaveFiles, NamesTellWhatAFileHolds) {
    struct Case {
        const char *name;
        SaveFileKind kind;
        int32_t slot;
    };
    const Case cases[] = {
        {"VESKSYS.SAV", SaveFileKind::systemSave, 0},
        {"VESKSUB.SAV", SaveFileKind::systemSave, 0},
        {"VESK0003.SAV", SaveFileKind::slot, 3},
        {"VESK1009.SAV", SaveFileKind::slot, 1009},
        {"VESK0042.BMP", SaveFileKind::thumbnail, 42},
        {"VESK.ID", SaveFileKind::settings, 0},
        {"VESK003.SAV", SaveFileKind::other, 0},
        {"VESK00x3.SAV", SaveFileKind::other, 0},
        {"VESK0003.SA~", SaveFileKind::other, 0},
        {"VESKSYS.BAD", SaveFileKind::other, 0},
        {"", SaveFileKind::other, 0},
    };
    for (const Case &c : cases) {
        const SaveFileName file = classifySaveFile(c.name);
        EXPECT_EQ(file.kind, c.kind) << c.name;
        EXPECT_EQ(file.slot, c.slot) << c.name;
    }
}

TEST(SaveFailures, OneWaitingFailurePerFileAndReason) {
    SaveFailures failures{};
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 112));
    EXPECT_FALSE(noteSaveFailure(failures, "VESK0003.SAV", 112)) << "not told yet: merged";
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 5)) << "another reason";
    EXPECT_TRUE(noteSaveFailure(failures, "VESKSYS.SAV", 112));
    // Three of the four calls added an entry, since two failures merge only when both name and
    // error agree.
    ASSERT_EQ(failures.count, 3u);
    SaveFailure first{};
    // The oldest failure comes out first, and taking it ends its merging: the same name and error
    // can then be queued anew.
    ASSERT_TRUE(queuePopFront(failures, &first));
    EXPECT_STREQ(first.name, "VESK0003.SAV");
    EXPECT_EQ(first.error, 112u);
    // Told: the same failure again is a new one.
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 112));
    // A full queue keeps what it has.
    SaveFailures full{};
    // The loop counter serves as the error code, so no two entries merge and the queue really
    // fills up.
    for (size_t i = 0; i < kFailureCapacity; ++i) EXPECT_TRUE(noteSaveFailure(full, "VESK0001.SAV", uint32_t(i)));
    // False here means no room, although the pair is new; a merge returns the same value.
    EXPECT_FALSE(noteSaveFailure(full, "VESK0002.SAV", 1));
    EXPECT_EQ(full.count, kFailureCapacity);
}

TEST(SetAside, NamesNoReaderOpensAndNoLongerThanTheFile) {
    char out[16];
    const char *expected[] = {"VESKSYS.BAD", "VESKSYS.BA1", "VESKSYS.BA2", "VESKSYS.BA3", "VESKSYS.BA4",
                              "VESKSYS.BA5", "VESKSYS.BA6", "VESKSYS.BA7", "VESKSYS.BA8", "VESKSYS.BA9"};
    // The attempt number indexes the table, so it needs at least kSetAsideNames entries. Attempt 0
    // gives ".BAD"; later ones put their digit in place of the D, as in ".BA3" for 3.
    for (int attempt = 0; attempt < kSetAsideNames; ++attempt) {
        ASSERT_TRUE(setAsideName("VESKSYS.SAV", attempt, out, sizeof out));
        EXPECT_STREQ(out, expected[attempt]);
        EXPECT_EQ(strlen(out), strlen("VESKSYS.SAV"));
        EXPECT_NE(out[strlen(out) - 1], '~') << "not a temporary name";
        EXPECT_EQ(classifySaveFile(out).kind, SaveFileKind::other) << "no reader opens it";
        EXPECT_TRUE(isSetAsideName(out, "VESKSYS.SAV"));
        EXPECT_FALSE(isSetAsideName(out, "VESKSUB.SAV"));
    }
    EXPECT_FALSE(setAsideName("VESKSYS.SAV", kSetAsideNames, out, sizeof out));
    EXPECT_FALSE(setAsideName("VESKSYS", 0, out, sizeof out)) << "no extension";
    // The new name has 11 characters and needs 12 bytes with its terminator, so a size of 11 is
    // just too small.
    EXPECT_FALSE(setAsideName("VESKSYS.SAV", 0, out, 11)) << "no room";
    // The original name does not count as one of its own set-aside names.
    EXPECT_FALSE(isSetAsideName("VESKSYS.SAV", "VESKSYS.SAV"));
}

} // namespace
