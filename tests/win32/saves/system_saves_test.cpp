// The system saves against real files, with variables from our own engine.
#include <gtest/gtest.h>

#include <random>

#include "host/engine/value_blocks.h"
#include "host/engine/value_blocks_core.h"
#include "host/engine/save_failures.h"
#include "host/saves/saves.h"
#include "tests/win32/saves/saves_fixture.h"
#include "tests/harness/blocked_names.h"
#include "tests/harness/engine_recorder.h"
#include "tests/harness/trace.h"

namespace {

bool isLoadAnswer(int32_t answer) {
    return answer == kLoadedBoth || answer == kLoadedSystemOnly || answer == kLoadedNothing;
}

class SystemSaves : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        folder.install();
        installFakeEngine();
        fake.give(0, systemBlock);
        fake.give(256, subBlock);
        // A load that finds no files: from then on this run writes both.
        EXPECT_EQ(load(), kLoadedNothing);
    }
    int32_t load() { return takeInt(loadSystemSaves(makeIntBlock(77))); }
    std::string sys() const { return folder.path("VESKSYS.SAV"); }
    std::string sub() const { return folder.path("VESKSUB.SAV"); }
    uint32_t trailerMinusChecksum() const {
        const Bytes file = readFileBlock(sys());
        return loadU32(file.data() + file.size() - 4) - crc32(file.size() - 8, file.data() + 4);
    }

    SaveFolder folder;
    Bytes systemBlock = mixedVariables(256, 7, 8, 1);
    Bytes subBlock = mixedVariables(4096, 9, 10, 2);
};

// A load forgets the carried difference only once it holds the lock, which a write of the system
// saves holds while it reads the difference.
DWORD WINAPI loadOnAnotherThread(LPVOID result) {
    *static_cast<int32_t *>(result) = takeInt(loadSystemSaves(nullptr));
    return 0;
}

TEST_F(SystemSaves, ALoadForgetsTheCarriedDifferenceOnlyUnderTheLock) {
    systemSaveState.loadedTrailer = 0x12345678;
    systemSaveState.loadedChecksum = 0x0BADF00D;
    acquireFlag(&systemSaveState.systemSaveLock); // a write under way
    const LONG waitsBefore = InterlockedCompareExchange(&spinFlagWaits, 0, 0);
    int32_t result = -2;
    HANDLE loader = CreateThread(nullptr, 0, loadOnAnotherThread, &result, 0, nullptr);
    ASSERT_NE(loader, nullptr);
    // The load has run up to the lock once it waits on it.
    const bool waited = waitUntil([&] { return InterlockedCompareExchange(&spinFlagWaits, 0, 0) != waitsBefore; });
    EXPECT_TRUE(waited) << "the load never waited for the lock";
    EXPECT_EQ(systemSaveState.loadedTrailer, 0x12345678u) << "reset outside the lock";
    EXPECT_EQ(systemSaveState.loadedChecksum, 0x0BADF00Du) << "reset outside the lock";
    releaseFlag(&systemSaveState.systemSaveLock);
    EXPECT_EQ(WaitForSingleObject(loader, 10000), WAIT_OBJECT_0);
    CloseHandle(loader);
    // No files: nothing loaded, and the difference is gone.
    EXPECT_EQ(result, kLoadedNothing);
    EXPECT_EQ(systemSaveState.loadedTrailer, 0u);
    EXPECT_EQ(systemSaveState.loadedChecksum, 0u);
}

TEST_F(SystemSaves, WrittenFilesLoadBackExactly) {
    writeSystemSaves();
    const Bytes s = readFileBlock(sys()), u = readFileBlock(sub());
    ASSERT_EQ(s.size(), 4 + systemBlock.size() + 4);
    ASSERT_EQ(u.size(), 4 + subBlock.size());
    EXPECT_NE(Bytes(s.begin() + 4, s.end() - 4), systemBlock) << "stored scrambled";
    EXPECT_EQ(trailerMinusChecksum(), 0u) << "a fresh trailer is the plain checksum";
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_GetExternalVariables 0 256 0"), 1u);
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_GetExternalVariables 256 4096 0"), 1u);

    fake.handed.clear();
    EXPECT_EQ(load(), kLoadedBoth);
    ASSERT_EQ(fake.handed.size(), 2u);
    EXPECT_EQ(fake.handed[0].first, 0);
    EXPECT_EQ(fake.handed[0].count, 256);
    EXPECT_EQ(fake.handed[0].bytes, systemBlock) << "cut to the plain variables";
    EXPECT_EQ(fake.handed[1].first, 256);
    EXPECT_EQ(fake.handed[1].count, 4096);
    EXPECT_EQ(fake.handed[1].bytes, subBlock);
    for (const HandedBlock &h : fake.handed) EXPECT_EQ(h.lockCount, 0u) << "handed over locked";
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_SetExternalVariables 0 256 0"), 1u);
    // Every block the engine gave was released.
    for (HLOCAL block : fake.givenOut) EXPECT_EQ(LocalSize(block), 0u);
}

TEST_F(SystemSaves, NothingToLoadAnswersThree) {
    EXPECT_EQ(load(), kLoadedNothing);
    EXPECT_TRUE(fake.handed.empty());
    writeSystemSaves();
    EXPECT_EQ(trailerMinusChecksum(), 0u);
}

TEST_F(SystemSaves, MinimumSizesAreWholeFileSizes) {
    struct Case {
        size_t systemVariables, subVariables;
        int32_t result;
    };
    // 255 integers and a seed and trailer: 1283 bytes; 254 integers and one of 2 bytes...
    // The sizes are made exact by choosing the block lengths.
    const Case cases[] = {
        {1272, 20476, kLoadedBoth},       // 1280 and 20480 bytes in all: accepted
        {1271, 20476, kLoadedNothing},    // 1279
        {1272, 20475, kLoadedSystemOnly}, // 20479
    };
    for (const Case &c : cases) {
        Bytes s = integerVariables(256, 0), u = integerVariables(4096, 0);
        s.resize(c.systemVariables);
        u.resize(c.subVariables);
        fake.give(0, s);
        fake.give(256, u);
        writeSystemSaves();
        ASSERT_EQ(readFileBlock(sys()).size(), c.systemVariables + 8);
        ASSERT_EQ(readFileBlock(sub()).size(), c.subVariables + 4);
        fake.handed.clear();
        EXPECT_EQ(load(), c.result) << c.systemVariables << " " << c.subVariables;
        EXPECT_EQ(fake.handed.size(), c.result == kLoadedBoth ? 2u : c.result == kLoadedSystemOnly ? 1u : 0u);
    }
}

TEST_F(SystemSaves, AnAlteredTrailerLoadsAndIsCarriedOn) {
    writeSystemSaves();
    Bytes s = readFileBlock(sys());
    storeU32(s.data() + s.size() - 4, loadU32(s.data() + s.size() - 4) + 1000);
    writeFileBlock(sys(), s);
    EXPECT_EQ(load(), kLoadedBoth);
    EXPECT_EQ(systemSaveState.loadedTrailer - systemSaveState.loadedChecksum, 1000u);
    fake.give(0, mixedVariables(256, 1, 2, 99)); // other variables, other bytes
    writeSystemSaves();
    EXPECT_EQ(trailerMinusChecksum(), 1000u);
    // A later load of a sound file sets the difference back to nothing.
    EXPECT_EQ(load(), kLoadedBoth);
    EXPECT_EQ(trailerMinusChecksum(), 1000u);
    EXPECT_EQ(systemSaveState.loadedTrailer - systemSaveState.loadedChecksum, 1000u)
        << "the file it read still differs";
}

TEST_F(SystemSaves, BlocksNotStartingWithAnIntegerAreNeitherWrittenNorLoaded) {
    writeSystemSaves();
    const Bytes oldSys = readFileBlock(sys()), oldSub = readFileBlock(sub());

    // The engine's first variable is a text: neither file is written.
    Bytes text = systemBlock;
    text[0] = 2;
    fake.give(0, text);
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(sys()), oldSys);
    EXPECT_EQ(readFileBlock(sub()), oldSub);

    // Only the second block starts with a text: the first file is written, the second kept.
    fake.give(0, mixedVariables(256, 7, 9, 3));
    Bytes subText = subBlock;
    subText[0] = 2;
    fake.give(256, subText);
    writeSystemSaves();
    EXPECT_NE(readFileBlock(sys()), oldSys);
    EXPECT_EQ(readFileBlock(sub()), oldSub);

    // No block at all: nothing written.
    const Bytes newerSys = readFileBlock(sys());
    fake.ranges.clear();
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(sys()), newerSys);
    EXPECT_EQ(readFileBlock(sub()), oldSub);
    for (HLOCAL block : fake.givenOut) EXPECT_EQ(LocalSize(block), 0u);
}

TEST_F(SystemSaves, AStatedLengthBeyondTheBlockIsCutToIt) {
    fake.statedLengthDelta = 100000;
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(sys()).size(), 4 + systemBlock.size() + 4);
    fake.statedLengthDelta = -int32_t(systemBlock.size()) - 5; // a negative length holds nothing
    const Bytes before = readFileBlock(sys());
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(sys()), before);
}

// Plain bytes saved the way the writer does, so that hand-made bodies can be stored.
Bytes scrambledFile(Bytes body, bool trailer) {
    Bytes file(4);
    storeU32(file.data(), SaveScrambler::scramble(body.data(), body.size(), GetTickCount()));
    file.insert(file.end(), body.begin(), body.end());
    if (trailer) {
        file.resize(file.size() + 4);
        storeU32(file.data() + file.size() - 4, crc32(body.size(), body.data()));
    }
    return file;
}

TEST_F(SystemSaves, DamagedAndHostileFilesAreRefusedOrLoadedWhole) {
    std::mt19937 random(5);
    Bytes noise(30000);
    for (uint8_t &b : noise) b = uint8_t(random());
    const Bytes whole = scrambledFile(integerVariables(256, 0), true);
    Bytes textFirst = integerVariables(300, 0);
    textFirst[0] = 2;
    // Random bytes may decode or not.
    constexpr int32_t kAnyAnswer = -1;
    struct Case {
        const char *what;
        Bytes system, sub;
        bool hugeSystem;
        int32_t result;
    };
    const Case cases[] = {
        {"zero-length", {}, {}, false, kLoadedNothing},
        {"truncated", Bytes(whole.begin(), whole.begin() + 600), {}, false, kLoadedNothing},
        {"random system", noise, {}, false, kAnyAnswer},
        {"text first", scrambledFile(textFirst, true), {}, false, kLoadedNothing},
        {"sub zero-length", scrambledFile(integerVariables(256, 0), true), Bytes(), false, kLoadedSystemOnly},
        {"sub random", scrambledFile(integerVariables(256, 0), true), noise, false, kAnyAnswer},
        {"huge system", {}, {}, true, kLoadedNothing},
    };
    for (const Case &c : cases) {
        DeleteFileA(sys().c_str());
        DeleteFileA(sub().c_str());
        if (c.hugeSystem) {
            // Larger than any 256 variables can be: refused by its size, never read.
            HANDLE file = CreateFileA(sys().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            LONG high = 0;
            SetFilePointer(file, LONG(kSystemFileMaximum + 1), &high, FILE_BEGIN);
            ASSERT_TRUE(SetEndOfFile(file));
            CloseHandle(file);
        } else {
            writeFileBlock(sys(), c.system);
        }
        if (!c.sub.empty() || std::string(c.what) == "sub zero-length") writeFileBlock(sub(), c.sub);
        fake.handed.clear();
        const int32_t result = load();
        if (c.result != kAnyAnswer) {
            EXPECT_EQ(result, c.result) << c.what;
        } else {
            // Random bytes load when their first plain byte happens to be 1; otherwise refused.
            EXPECT_TRUE(isLoadAnswer(result)) << c.what << " " << result;
        }
        // Whatever was handed is exactly what the file held behind its seed.
        for (const HandedBlock &h : fake.handed) EXPECT_EQ(h.bytes[0], 1) << c.what;
    }
}

TEST_F(SystemSaves, ResultsAreOnlyZeroTwoOrThree) {
    std::mt19937 random(8);
    for (int round = 0; round < 40; ++round) {
        Bytes s(1280 + random() % 64), u(20480 + random() % 64);
        for (uint8_t &b : s) b = uint8_t(random());
        for (uint8_t &b : u) b = uint8_t(random());
        writeFileBlock(sys(), s);
        writeFileBlock(sub(), u);
        const int32_t result = load();
        EXPECT_TRUE(isLoadAnswer(result)) << result;
    }
}

TEST_F(SystemSaves, LeftoverTemporaryFilesAreIgnoredAndReplaced) {
    writeSystemSaves();
    // Both namings: "<name>.tmp" of earlier builds, and the name with its last character '~'.
    const std::string sysTemp = sys().substr(0, sys().size() - 1) + "~",
                      subTemp = sub().substr(0, sub().size() - 1) + "~";
    writeFileBlock(sys() + ".tmp", Bytes(5000, 0xEE));
    writeFileBlock(sub() + ".tmp", Bytes(3, 0xEE));
    writeFileBlock(sysTemp, Bytes(5000, 0xEE));
    writeFileBlock(subTemp, Bytes(3, 0xEE));
    fake.handed.clear();
    EXPECT_EQ(load(), kLoadedBoth);
    ASSERT_EQ(fake.handed.size(), 2u);
    EXPECT_EQ(fake.handed[0].bytes, systemBlock);
    fake.give(0, mixedVariables(256, 7, 9, 4));
    writeSystemSaves();
    for (const std::string &left : {sys() + ".tmp", sub() + ".tmp", sysTemp, subTemp})
        EXPECT_FALSE(fileExistsAt(left)) << left << ": the next write removed or replaced it";
    EXPECT_EQ(load(), kLoadedBoth);
}

TEST_F(SystemSaves, AFileThatCannotBeCreatedLeavesTheOldOneAndTheWriteGoesOn) {
    writeSystemSaves();
    const Bytes oldSys = readFileBlock(sys()), oldSub = readFileBlock(sub());
    // A folder with a file in it at every temporary name: the new file cannot be created.
    const TemporaryNamesBlocked blocked(sys());
    ASSERT_TRUE(blocked.ready());
    fake.give(0, mixedVariables(256, 1, 1, 31));
    fake.give(256, mixedVariables(4096, 1, 1, 32));
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(sys()), oldSys);
    EXPECT_NE(readFileBlock(sub()), oldSub) << "the second file is still written";
}

DWORD WINAPI writeInThread(LPVOID) {
    writeSystemSaves();
    return 0;
}

TEST_F(SystemSaves, TheLockKeepsWritesAndLoadsApart) {
    acquireFlag(&systemSaveState.systemSaveLock);
    HANDLE thread = CreateThread(nullptr, 0, writeInThread, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 200), DWORD(WAIT_TIMEOUT)) << "wrote while the lock was held";
    EXPECT_FALSE(fileExistsAt(sys()));
    releaseFlag(&systemSaveState.systemSaveLock);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(fileExistsAt(sys()));
    EXPECT_EQ(systemSaveState.systemSaveLock, 0);
    EXPECT_EQ(load(), kLoadedBoth);
    EXPECT_EQ(systemSaveState.systemSaveLock, 0) << "the load gave the lock back";
}

// The system saves are replaced only by values that came from them: not before a load of this
// run has read them (or found none), whatever the engine holds.
TEST_F(SystemSaves, NothingIsWrittenBeforeALoadDecided) {
    writeSystemSaves();
    const Bytes oldSys = readFileBlock(sys()), oldSub = readFileBlock(sub());
    ASSERT_FALSE(oldSys.empty());
    resetSystemSaveState(); // a new program run
    fake.give(0, mixedVariables(256, 1, 1, 61));
    fake.give(256, mixedVariables(4096, 1, 1, 62));
    clearRecordedEngineCalls();
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(sys()), oldSys);
    EXPECT_EQ(readFileBlock(sub()), oldSub);
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_GetExternalVariables *"), 0u) << "the engine is not even asked";
    // Once loaded, the run writes them, at every restart that follows, whenever they changed.
    EXPECT_EQ(load(), kLoadedBoth);
    for (int round = 0; round < 2; ++round) {
        const Bytes before = readFileBlock(sys());
        fake.give(0, mixedVariables(256, 1, 1, 70 + round));
        writeSystemSaves();
        EXPECT_NE(readFileBlock(sys()), before) << "round " << round;
    }
}

// What a load does with a file that is there but cannot be used: it waits a moment for a hold to
// pass, then moves the file aside under a name no reader opens, so that no later write can
// replace it; the run then goes on as without the file. "VESKSUB.SAV" is replaced only by a run
// that loaded it or moved it aside, also when the first file is what failed.
TEST_F(SystemSaves, AFileThatCannotBeUsedIsMovedAsideBeforeAnythingIsWritten) {
    Bytes textFirst = scrambledFile(
        [] {
            Bytes b = integerVariables(300, 0);
            b[0] = 2;
            return b;
        }(),
        true);
    struct Case {
        const char *what;
        bool systemFolder;  // a folder named VESKSYS.SAV
        bool systemDamaged; // a file that does not decode
        bool subDamaged;
        int32_t result;
        bool systemAside, subAside;
    };
    const Case cases[] = {
        {"first file damaged", false, true, false, kLoadedNothing, true, true},
        {"a folder named like the first", true, false, false, kLoadedNothing, true, true},
        {"second file damaged", false, false, true, kLoadedSystemOnly, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(sys().c_str());
        DeleteFileA(sub().c_str());
        resetSystemSaveState();
        EXPECT_EQ(load(), kLoadedNothing);
        fake.give(0, systemBlock);
        fake.give(256, subBlock);
        writeSystemSaves();
        const Bytes goodSys = readFileBlock(sys());
        if (c.systemFolder) {
            DeleteFileA(sys().c_str());
            ASSERT_TRUE(CreateDirectoryA(sys().c_str(), nullptr));
        }
        if (c.systemDamaged) writeFileBlock(sys(), textFirst);
        if (c.subDamaged) writeFileBlock(sub(), Bytes(100, 7));
        const Bytes sysThere = readFileBlock(sys()), subThere = readFileBlock(sub());

        resetSystemSaveState(); // the next program run
        fake.handed.clear();
        EXPECT_EQ(load(), c.result);
        const std::string sysAside = folder.path("VESKSYS.BAD"), subAside = folder.path("VESKSUB.BAD");
        EXPECT_EQ(GetFileAttributesA(sysAside.c_str()) != INVALID_FILE_ATTRIBUTES, c.systemAside);
        EXPECT_EQ(fileExistsAt(subAside), c.subAside);
        if (c.systemAside && !c.systemFolder) {
            EXPECT_EQ(readFileBlock(sysAside), sysThere);
        }
        if (c.subAside) {
            EXPECT_EQ(readFileBlock(subAside), subThere) << "moved whole, a good file included";
        }
        // The run writes afresh, and what was moved aside stays as it was.
        fake.give(0, mixedVariables(256, 3, 3, 63));
        fake.give(256, mixedVariables(4096, 3, 3, 64));
        writeSystemSaves();
        EXPECT_TRUE(fileExistsAt(sys()));
        EXPECT_TRUE(fileExistsAt(sub()));
        if (c.subAside) {
            EXPECT_EQ(readFileBlock(subAside), subThere);
        }
        if (!c.systemAside) {
            EXPECT_NE(readFileBlock(sys()), goodSys) << "loaded, so written";
        }
        RemoveDirectoryA(sysAside.c_str());
        DeleteFileA(sysAside.c_str());
        DeleteFileA(subAside.c_str());
    }
}

TEST_F(SystemSaves, AnEarlierFileMovedAsideIsNeverReplaced) {
    writeFileBlock(folder.path("VESKSYS.BAD"), Bytes(9, 1));
    for (int i = 1; i <= 8; ++i) writeFileBlock(folder.path(("VESKSYS.BA" + std::to_string(i)).c_str()), Bytes(9, 2));
    const Bytes damaged(2000, 5);
    writeFileBlock(sys(), damaged);
    resetSystemSaveState();
    EXPECT_EQ(load(), kLoadedNothing);
    EXPECT_EQ(readFileBlock(folder.path("VESKSYS.BA9")), damaged) << "the first free name";
    EXPECT_EQ(readFileBlock(folder.path("VESKSYS.BAD")), Bytes(9, 1));
    // Every name taken: the file cannot be moved, so this run leaves it alone, and the player
    // hears once that the run's system data is not kept, not at every write it misses.
    writeFileBlock(sys(), damaged);
    resetSystemSaveState();
    resetSaveFailures();
    EXPECT_EQ(load(), kLoadedNothing);
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(sys()), damaged);
    EXPECT_FALSE(fileExistsAt(sub())) << "nor its pair";
    const SaveFailures failures = waitingSaveFailures();
    ASSERT_EQ(failures.count, 1u);
    EXPECT_STREQ(failures.entries[failures.first].name, "VESKSYS.SAV");
    std::vector<BoxSeen> boxes;
    {
        BoxWatcher watcher(answerOk);
        showSaveFailures(nullptr);
        boxes = watcher.boxes();
    }
    ASSERT_EQ(boxes.size(), 1u);
    const std::string lasting = "次に起動するまで、このデータは保存されません。このことは今後表示しません。";
    EXPECT_EQ(boxes[0].text.rfind("システムデータを保存できませんでした。", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(lasting), std::string::npos) << boxes[0].text;
    for (int write = 0; write < 2; ++write) {
        fake.give(0, mixedVariables(256, 8, write, 70));
        writeSystemSaves();
        EXPECT_EQ(waitingSaveFailures().count, 0u) << "told again at write " << write;
    }
    EXPECT_EQ(readFileBlock(sys()), damaged);
    resetSaveFailures();
}

// A file another program holds (a sync tool, a virus scanner) is waited for: a hold of 1 s
// passes and the file loads; one of 5 s does not, and the file keeps its bytes.
TEST_F(SystemSaves, AHeldFileIsWaitedForAndNeverReplaced) {
    writeSystemSaves();
    const Bytes goodSys = readFileBlock(sys());
    struct Case {
        DWORD holdMs;
        int32_t result;
    };
    for (const Case &c : {Case{1000, kLoadedBoth}, Case{5000, kLoadedNothing}}) {
        SCOPED_TRACE(c.holdMs);
        resetSystemSaveState();
        fake.handed.clear();
        int32_t result = -1;
        {
            FileHolder holder(sys(), c.holdMs);
            ASSERT_TRUE(holder.holding());
            result = load();
        }
        EXPECT_EQ(result, c.result);
        if (c.result == kLoadedBoth) {
            ASSERT_EQ(fake.handed.size(), 2u);
            EXPECT_EQ(fake.handed[0].bytes, systemBlock);
            continue;
        }
        // A file held without sharing cannot be moved either: this run leaves it alone, and says
        // so when it would write it.
        fake.give(0, mixedVariables(256, 4, 4, 65));
        resetSaveFailures();
        writeSystemSaves();
        EXPECT_FALSE(fileExistsAt(folder.path("VESKSYS.BAD")));
        EXPECT_EQ(readFileBlock(sys()), goodSys);
        const SaveFailures failures = waitingSaveFailures();
        ASSERT_EQ(failures.count, 1u);
        EXPECT_EQ(failures.entries[failures.first].error, DWORD(ERROR_SHARING_VIOLATION));
        resetSaveFailures();
    }
}

} // namespace
