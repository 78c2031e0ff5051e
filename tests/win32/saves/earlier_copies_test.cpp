// What lasts across runs against real files: the earlier copies of the system saves, the
// fallback to them when the current pair cannot be used, and writes skipped when nothing changed.
#include <gtest/gtest.h>

#include <string>

#include "host/engine/host_text.h"
#include "host/engine/save_failures.h"
#include "host/engine/save_path.h"
#include "host/engine/value_blocks.h"
#include "host/engine/value_blocks_core.h"
#include "host/saves/saves.h"
#include "tests/harness/engine_recorder.h"
#include "tests/harness/trace.h"
#include "tests/harness/wide_text.h"
#include "tests/win32/saves/saves_fixture.h"

namespace {

// One write's lasting variables, told apart by their first integers.
struct Progress {
    Bytes system, sub;
};
Progress progress(int32_t n) {
    return {mixedVariables(256, n, n, unsigned(100 + n)), mixedVariables(4096, n, -n, unsigned(200 + n))};
}

// A program that holds the fresh second file, longer than the move's retries.
BOOL WINAPI refuseMovesOntoSub(LPCSTR from, LPCSTR to, DWORD flags) {
    const std::string target = to;
    if (target.size() >= 11 && target.compare(target.size() - 11, 11, "VESKSUB.SAV") == 0) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return MoveFileExA(from, to, flags);
}

class EarlierCopies : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        folder.install();
        installFakeEngine();
        EXPECT_EQ(load(), kLoadedNothing);
    }
    void TearDown() override { resetSaveFailures(); }
    int32_t load() { return takeInt(loadSystemSaves(nullptr)); }
    std::string at(const char *name) const { return folder.path(name); }
    // Writes the n-th progress and dates its files day n of December 2026.
    void writeProgress(int32_t n) {
        const Progress p = progress(n);
        fake.give(0, p.system);
        fake.give(256, p.sub);
        writeSystemSaves();
        setWriteTime(at("VESKSYS.SAV"), dayOf(n));
        setWriteTime(at("VESKSUB.SAV"), dayOf(n));
    }
    static uint64_t dayOf(int32_t n) { return fileTimeOf(2026, 12, n, 12, 30); }
    uint64_t timeOf(const char *name) const {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExA(at(name).c_str(), GetFileExInfoStandard, &data)) return 0;
        return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    }
    // The progress a generation's two files hold: -1 when they are not one write's usable pair.
    int32_t progressIn(const char *system, const char *sub) const {
        Bytes s = readFileBlock(at(system)), u = readFileBlock(at(sub));
        const PairJudgement judged = judgeSystemPair(s.data(), s.size(), u.data(), u.size());
        if (judged.verdict != PairVerdict::usable) return -1;
        return int32_t(loadU32(s.data() + 1));
    }
    // The next program run: nothing decided, nothing known of the files.
    void nextRun() {
        resetSystemSaveState();
        resetSaveFailures();
        fake.handed.clear();
        clearRecordedEngineCalls();
    }

    SaveFolder folder;
};

TEST_F(EarlierCopies, EachWriteKeepsThePairsOfTheTwoWritesBefore) {
    for (int32_t n = 1; n <= 4; ++n) writeProgress(n);
    EXPECT_EQ(progressIn("VESKSYS.SAV", "VESKSUB.SAV"), 4) << "the current pair is one write's";
    EXPECT_EQ(progressIn("VESKSYS.SA1", "VESKSUB.SA1"), 3);
    EXPECT_EQ(progressIn("VESKSYS.SA2", "VESKSUB.SA2"), 2);
    // The copies keep the time of the write they hold.
    for (const char *name : {"VESKSYS.SA1", "VESKSUB.SA1"}) EXPECT_EQ(timeOf(name), dayOf(3)) << name;
    for (const char *name : {"VESKSYS.SA2", "VESKSUB.SA2"}) EXPECT_EQ(timeOf(name), dayOf(2)) << name;
    EXPECT_FALSE(fileExistsAt(at("VESKSYS.SA3")));
    EXPECT_EQ(waitingSaveFailures().count, 0u);

    // A current pair of two writes (its second file failed) is not copied, nor does it push the
    // copies along: the first file alone is new.
    const Bytes oldSub = readFileBlock(at("VESKSUB.SAV"));
    moveFileReplacing = refuseMovesOntoSub;
    writeProgress(5);
    resetSaveSeams();
    EXPECT_EQ(readFileBlock(at("VESKSUB.SAV")), oldSub);
    EXPECT_EQ(progressIn("VESKSYS.SAV", "VESKSUB.SAV"), -1) << "two writes' files";
    writeProgress(6);
    EXPECT_EQ(progressIn("VESKSYS.SAV", "VESKSUB.SAV"), 6);
    EXPECT_EQ(progressIn("VESKSYS.SA1", "VESKSUB.SA1"), 4) << "the mixed pair was passed over";
    EXPECT_EQ(progressIn("VESKSYS.SA2", "VESKSUB.SA2"), 3);
}

TEST_F(EarlierCopies, AWriteOfWhatTheFilesHoldTouchesNothing) {
    writeProgress(1);
    const Bytes sys = readFileBlock(at("VESKSYS.SAV")), sub = readFileBlock(at("VESKSUB.SAV"));
    clearRecordedEngineCalls();
    writeSystemSaves();
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_GetExternalVariables *"), 2u) << "the engine is still asked";
    EXPECT_EQ(readFileBlock(at("VESKSYS.SAV")), sys);
    EXPECT_EQ(timeOf("VESKSYS.SAV"), dayOf(1));
    EXPECT_EQ(timeOf("VESKSUB.SAV"), dayOf(1));
    EXPECT_FALSE(fileExistsAt(at("VESKSYS.SA1")));

    // The next run loads them; a write of the same values leaves them as they are.
    nextRun();
    EXPECT_EQ(load(), kLoadedBoth);
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(at("VESKSYS.SAV")), sys);
    EXPECT_EQ(readFileBlock(at("VESKSUB.SAV")), sub);
    EXPECT_EQ(timeOf("VESKSYS.SAV"), dayOf(1));

    // One changed variable of the second file writes both, as one pair.
    Bytes changed = progress(1).sub;
    changed[1] ^= 1;
    fake.give(256, changed);
    writeSystemSaves();
    EXPECT_NE(readFileBlock(at("VESKSYS.SAV")), sys);
    EXPECT_NE(timeOf("VESKSYS.SAV"), dayOf(1));
    EXPECT_EQ(progressIn("VESKSYS.SA1", "VESKSUB.SA1"), 1);

    // A file the player deleted meanwhile is written again, changed or not.
    const Bytes current = readFileBlock(at("VESKSUB.SAV"));
    ASSERT_TRUE(DeleteFileA(at("VESKSUB.SAV").c_str()));
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(at("VESKSUB.SAV")).size(), current.size());
}

// The damages a copy that did not finish or a power cut leave; each time the newest earlier pair
// comes back, answered as a load of both files, and the player is told its date.
TEST_F(EarlierCopies, ADamagedPairGivesWayToTheNewestUsableCopy) {
    struct Case {
        const char *what;
        const char *damaged; // the file spoilt
        bool folderInstead;
        size_t cutTo; // 0: zeroed over its own length
    };
    const Case cases[] = {
        {"cut short", "VESKSYS.SAV", false, 600},
        {"zeroed", "VESKSYS.SAV", false, 0},
        {"a folder of its name", "VESKSYS.SAV", true, 0},
        {"second file cut short", "VESKSUB.SAV", false, 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t n = 1; n <= 3; ++n) writeProgress(n);
        const Bytes spoilt = [&] {
            Bytes bytes = readFileBlock(at(c.damaged));
            if (c.cutTo) bytes.resize(c.cutTo);
            else std::fill(bytes.begin(), bytes.end(), 0);
            return bytes;
        }();
        const Bytes goodSys = readFileBlock(at("VESKSYS.SAV"));
        if (c.folderInstead) {
            ASSERT_TRUE(DeleteFileA(at(c.damaged).c_str()));
            ASSERT_TRUE(CreateDirectoryA(at(c.damaged).c_str(), nullptr));
        } else {
            writeFileBlock(at(c.damaged), spoilt);
        }
        const Bytes copySys = readFileBlock(at("VESKSYS.SA1")), copySub = readFileBlock(at("VESKSUB.SA1"));

        nextRun();
        EXPECT_EQ(load(), kLoadedBoth);
        ASSERT_EQ(fake.handed.size(), 2u);
        EXPECT_EQ(fake.handed[0].bytes, progress(2).system) << "the write before the last";
        EXPECT_EQ(fake.handed[1].bytes, progress(2).sub);
        // What was spoilt is kept aside, never lost; a good file of its pair with it.
        if (c.folderInstead) {
            EXPECT_NE(GetFileAttributesA(at("VESKSYS.BAD").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        } else {
            const std::string aside = std::string(c.damaged).substr(0, 8) + "BAD";
            EXPECT_EQ(readFileBlock(at(aside.c_str())), spoilt);
        }
        if (std::string(c.damaged) == "VESKSUB.SAV") {
            EXPECT_EQ(readFileBlock(at("VESKSYS.BAD")), goodSys);
        }
        // The copy is back in place with its own time, so that an end without the exit keeps it.
        EXPECT_EQ(readFileBlock(at("VESKSYS.SAV")), copySys);
        EXPECT_EQ(readFileBlock(at("VESKSUB.SAV")), copySub);
        EXPECT_EQ(timeOf("VESKSYS.SAV"), dayOf(2));
        // Told once, with the date of what was loaded.
        const SaveFailures told = waitingSaveFailures();
        ASSERT_EQ(told.count, 1u);
        const SaveFailure &notice = told.entries[told.first];
        EXPECT_EQ(notice.restoredFrom, dayOf(2));
        EXPECT_STREQ(notice.name, c.damaged);
        wchar_t text[kWideTextCapacity];
        saveFailureText(notice, text, kWideTextCapacity);
        const std::string shown = cp932Of(text);
        EXPECT_EQ(shown.rfind("システムデータを読み込めませんでした。\n", 0), 0u) << shown;
        EXPECT_NE(shown.find(std::string("\\") + c.damaged + "\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find(localMinute(dayOf(2)) + " に保存したシステムデータを読み込みました。"), std::string::npos)
            << shown;

        // The run goes on from there: the same values write nothing, and the next change keeps
        // the restored pair as the first copy without doubling it.
        fake.give(0, progress(2).system);
        fake.give(256, progress(2).sub);
        writeSystemSaves();
        EXPECT_EQ(readFileBlock(at("VESKSYS.SAV")), copySys);
        writeProgress(4);
        EXPECT_EQ(progressIn("VESKSYS.SA1", "VESKSUB.SA1"), 2);
        EXPECT_EQ(progressIn("VESKSYS.SA2", "VESKSUB.SA2"), 1);

        for (const char *name : {"VESKSYS.BAD", "VESKSUB.BAD"}) {
            DeleteFileA(at(name).c_str());
            RemoveDirectoryA(at(name).c_str());
        }
        for (const char *name :
             {"VESKSYS.SAV", "VESKSUB.SAV", "VESKSYS.SA1", "VESKSUB.SA1", "VESKSYS.SA2", "VESKSUB.SA2"})
            DeleteFileA(at(name).c_str());
        nextRun();
        EXPECT_EQ(load(), kLoadedNothing);
    }
}

TEST_F(EarlierCopies, OnlyOneWritesUsablePairIsFallenBackOn) {
    for (int32_t n = 1; n <= 3; ++n) writeProgress(n);
    // The first copy's second file from another write: the second copy is what comes back.
    writeFileBlock(at("VESKSUB.SA1"), readFileBlock(at("VESKSUB.SA2")));
    writeFileBlock(at("VESKSYS.SAV"), Bytes(1279, 1));
    nextRun();
    EXPECT_EQ(load(), kLoadedBoth);
    ASSERT_EQ(fake.handed.size(), 2u);
    EXPECT_EQ(fake.handed[0].bytes, progress(1).system);

    // No usable copy at all: as without copies, nothing is loaded and nobody is told.
    DeleteFileA(at("VESKSYS.BAD").c_str());
    DeleteFileA(at("VESKSUB.BAD").c_str());
    writeFileBlock(at("VESKSYS.SA2"), Bytes(2000, 0));
    writeFileBlock(at("VESKSYS.SA1"), Bytes(2000, 0));
    writeFileBlock(at("VESKSYS.SAV"), Bytes(2000, 0));
    nextRun();
    EXPECT_EQ(load(), kLoadedNothing);
    EXPECT_TRUE(fake.handed.empty());
    EXPECT_EQ(waitingSaveFailures().count, 0u);
    EXPECT_TRUE(fileExistsAt(at("VESKSYS.BAD")));
}

// The player may have deleted it to start afresh.
TEST_F(EarlierCopies, AMissingFirstFileIsNeverRestored) {
    for (int32_t n = 1; n <= 3; ++n) writeProgress(n);
    const Bytes copy = readFileBlock(at("VESKSYS.SA1"));
    ASSERT_TRUE(DeleteFileA(at("VESKSYS.SAV").c_str()));
    nextRun();
    EXPECT_EQ(load(), kLoadedNothing);
    EXPECT_TRUE(fake.handed.empty());
    EXPECT_EQ(waitingSaveFailures().count, 0u);
    EXPECT_FALSE(fileExistsAt(at("VESKSYS.SAV")));
    EXPECT_EQ(readFileBlock(at("VESKSYS.SA1")), copy);
    EXPECT_TRUE(fileExistsAt(at("VESKSUB.BAD"))) << "its pair kept aside, as before";
}

// Inside a stop the engine is being stopped on the window's thread and has nothing newer than
// what the stop wrote: the session's end asks it nothing then.
TEST_F(EarlierCopies, TheSessionsEndAsksNothingOfAnEngineBeingStopped) {
    writeProgress(1);
    const Progress later = progress(2);
    fake.give(0, later.system);
    fake.give(256, later.sub);
    clearRecordedEngineCalls();
    systemSaveState.engineStopping = true;
    storeLastingProgress();
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_GetExternalVariables *"), 0u);
    EXPECT_EQ(progressIn("VESKSYS.SAV", "VESKSUB.SAV"), 1);
    systemSaveState.engineStopping = false;
    storeLastingProgress();
    EXPECT_EQ(progressIn("VESKSYS.SAV", "VESKSUB.SAV"), 2);
}

} // namespace
