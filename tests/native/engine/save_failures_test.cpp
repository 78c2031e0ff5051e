// What a failed save is called, how the waiting failures merge, which failures are told once,
// and the names a file that cannot be used is moved to.
#include "host/engine/save_failures_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A slot name is VESK, exactly four digits and .SAV, and the digits are read as a decimal number:
// 0003 gives 3. The same digits with .BMP make a thumbnail, which carries its number too. For the
// other kinds slot stays 0, so it means something only together with kind.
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

// A failure is merged only while an equal one still waits in the queue. Once popped it no longer
// counts, and the same name and error go in again.
TEST(SaveFailures, OneWaitingFailurePerFileAndReason) {
    SaveFailures failures{};
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 112));
    EXPECT_FALSE(noteSaveFailure(failures, "VESK0003.SAV", 112)) << "not told yet: merged";
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 5)) << "another reason";
    EXPECT_TRUE(noteSaveFailure(failures, "VESKSYS.SAV", 112));
    ASSERT_EQ(failures.count, 3u);
    SaveFailure first{};
    // The oldest failure comes out first, so this is the 112 of VESK0003.SAV and not the 5 noted
    // after it.
    ASSERT_TRUE(queuePopFront(failures, &first));
    EXPECT_STREQ(first.name, "VESK0003.SAV");
    EXPECT_EQ(first.error, 112u);
    // Told: the same failure again is a new one.
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 112));
    // A full queue keeps what it has.
    SaveFailures full{};
    // The loop index serves as the error, so every entry differs from the others and none is
    // merged before the queue is full.
    for (size_t i = 0; i < kFailureCapacity; ++i) EXPECT_TRUE(noteSaveFailure(full, "VESK0001.SAV", uint32_t(i)));
    // This false means there was no room. A merged failure returns the same value, so the result
    // alone does not tell the two apart.
    EXPECT_FALSE(noteSaveFailure(full, "VESK0002.SAV", 1));
    EXPECT_EQ(full.count, kFailureCapacity);
}

// Name, error, cause and blocker must all agree for a merge. The last call leaves out cause and
// blocker and so gets FailureCause::folder and an empty blocker, which makes it a third entry
// despite the same name and error.
TEST(SaveFailures, WaitingFailuresOfAnotherCauseOrBlockerAreNotMerged) {
    SaveFailures failures{};
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 183, FailureCause::blocked, "VESK0003.SAV"));
    EXPECT_FALSE(noteSaveFailure(failures, "VESK0003.SAV", 183, FailureCause::blocked, "VESK0003.SAV"));
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 183, FailureCause::blocked, "VESK0003.SA~"));
    EXPECT_TRUE(noteSaveFailure(failures, "VESK0003.SAV", 183));
    ASSERT_EQ(failures.count, 3u);
    EXPECT_EQ(queueAt(failures, 0).cause, FailureCause::blocked);
    EXPECT_STREQ(queueAt(failures, 1).blocker, "VESK0003.SA~");
    EXPECT_EQ(queueAt(failures, 2).cause, FailureCause::folder);
    EXPECT_STREQ(queueAt(failures, 2).blocker, "");
}

// For the cause folder, what counts is the folder and the error, whichever file failed. For
// blocked and kept the file counts as well. A write that succeeds re-arms the folder causes of its
// own folder and the blocked entry of the file written; other files' blocked or kept entries stay
// told.
TEST(ToldFailures, OncePerFolderAndReasonUntilAWriteGoesThrough) {
    enum Step { fail, written };
    struct Case {
        const char *what;
        Step step;
        const char *folder;
        const char *name;
        uint32_t error;
        FailureCause cause;
        // Rows with the step written do not use this, nor error and cause.
        bool told; // fail: whether it is told
    };
    const char *game = "E:\\GAME\\", *other = "C:\\SAVES\\";
    const Case cases[] = {
        {"the first failure", fail, game, "VESK.ID", 5, FailureCause::folder, true},
        {"another file, same reason", fail, game, "VESKSYS.SAV", 5, FailureCause::folder, false},
        {"the same file again", fail, game, "VESK.ID", 5, FailureCause::folder, false},
        {"a slot", fail, game, "VESK0003.SAV", 5, FailureCause::folder, false},
        {"another reason", fail, game, "VESK0003.SAV", 112, FailureCause::folder, true},
        {"another folder", fail, other, "VESK.ID", 5, FailureCause::folder, true},
        {"a folder in a file's way", fail, game, "VESK0003.SAV", 183, FailureCause::blocked, true},
        {"in the same file's way again", fail, game, "VESK0003.SAV", 183, FailureCause::blocked, false},
        {"in another file's way", fail, game, "VESK0004.SAV", 183, FailureCause::blocked, true},
        {"the folder's reason, not a file's", fail, game, "VESK0005.SAV", 183, FailureCause::folder, true},
        {"a file kept aside", fail, game, "VESKSYS.SAV", 32, FailureCause::kept, true},
        {"kept aside again", fail, game, "VESKSYS.SAV", 32, FailureCause::kept, false},
        {"a write elsewhere", written, other, "VESK.ID", 0, FailureCause::folder, false},
        {"no news of this folder", fail, game, "VESK.ID", 5, FailureCause::folder, false},
        {"told again elsewhere", fail, other, "VESK.ID", 5, FailureCause::folder, true},
        {"a write in the folder", written, game, "VESK0001.BMP", 0, FailureCause::folder, false},
        {"re-armed", fail, game, "VESK.ID", 5, FailureCause::folder, true},
        {"the other reason too", fail, game, "VESKSYS.SAV", 112, FailureCause::folder, true},
        {"another file's write leaves a folder in the way", fail, game, "VESK0003.SAV", 183, FailureCause::blocked,
         false},
        {"and a file kept aside", fail, game, "VESKSYS.SAV", 32, FailureCause::kept, false},
        {"the blocked file written", written, game, "VESK0003.SAV", 0, FailureCause::folder, false},
        {"blocked again", fail, game, "VESK0003.SAV", 183, FailureCause::blocked, true},
        {"the other blocked file stays told", fail, game, "VESK0004.SAV", 183, FailureCause::blocked, false},
    };
    // One record serves the whole table, so each row depends on those before it, and moving or
    // inserting a row can change what later rows expect.
    ToldFailures told{};
    for (const Case &c : cases) {
        // worthTelling records as well as answers: a true result marks the failure as told, so the
        // same question asked again gives false.
        if (c.step == written) noteWriteSucceeded(told, c.folder, c.name);
        else EXPECT_EQ(worthTelling(told, c.folder, c.name, c.error, c.cause), c.told) << c.what;
    }
}

TEST(ToldFailures, AFullRecordForgetsItsOldestCause) {
    ToldFailures told{};
    // Different errors in one folder are different causes, so these fill the record exactly. The
    // error 100 below must not be among them, which holds only while kToldCapacity is under 100.
    for (uint32_t error = 1; error <= kToldCapacity; ++error)
        EXPECT_TRUE(worthTelling(told, "D:\\", "VESK.ID", error, FailureCause::folder));
    EXPECT_EQ(told.count, kToldCapacity);
    EXPECT_TRUE(worthTelling(told, "D:\\", "VESK.ID", 100, FailureCause::folder));
    EXPECT_EQ(told.count, kToldCapacity);
    // Error 2 has to be asked before error 1. Its answer is false and changes nothing, whereas
    // asking for 1 records it anew in a full record and pushes out the oldest entry, which is 2 by
    // then.
    EXPECT_FALSE(worthTelling(told, "D:\\", "VESK.ID", 2, FailureCause::folder)) << "still told";
    EXPECT_TRUE(worthTelling(told, "D:\\", "VESK.ID", 1, FailureCause::folder)) << "forgotten";
}

TEST(SetAside, NamesNoReaderOpensAndNoLongerThanTheFile) {
    char out[16];
    // Attempt 0 gives .BAD and attempt n gives .BAn. The loop indexes this array up to
    // kSetAsideNames, so raising that constant needs more entries here.
    const char *expected[] = {"VESKSYS.BAD", "VESKSYS.BA1", "VESKSYS.BA2", "VESKSYS.BA3", "VESKSYS.BA4",
                              "VESKSYS.BA5", "VESKSYS.BA6", "VESKSYS.BA7", "VESKSYS.BA8", "VESKSYS.BA9"};
    for (int attempt = 0; attempt < kSetAsideNames; ++attempt) {
        ASSERT_TRUE(setAsideName("VESKSYS.SAV", attempt, out, sizeof out));
        EXPECT_STREQ(out, expected[attempt]);
        EXPECT_EQ(strlen(out), strlen("VESKSYS.SAV"));
        EXPECT_NE(out[strlen(out) - 1], '~') << "not a temporary name";
        EXPECT_EQ(classifySaveFile(out).kind, SaveFileKind::other) << "no reader opens it";
        // The match covers the part before the extension too, so a file set aside for VESKSYS.SAV
        // is not taken for one of VESKSUB.SAV.
        EXPECT_TRUE(isSetAsideName(out, "VESKSYS.SAV"));
        EXPECT_FALSE(isSetAsideName(out, "VESKSUB.SAV"));
    }
    // Valid attempts run from 0 to kSetAsideNames - 1; this is the first one past the end.
    EXPECT_FALSE(setAsideName("VESKSYS.SAV", kSetAsideNames, out, sizeof out));
    EXPECT_FALSE(setAsideName("VESKSYS", 0, out, sizeof out)) << "no extension";
    // The name has 11 characters and needs 12 bytes with its NUL, so 11 is one short.
    EXPECT_FALSE(setAsideName("VESKSYS.SAV", 0, out, 11)) << "no room";
    EXPECT_FALSE(isSetAsideName("VESKSYS.SAV", "VESKSYS.SAV"));
}

} // namespace
