// Slot saves, the restart into a slot and host function 1, against real files, with our own
// engine and the overwrite question answered by a watcher.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/engine/command_numbers.h"
#include "host/engine/lifecycle.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/engine/value_blocks_core.h"
#include "host/engine/save_failures.h"
#include "host/saves/saves.h"
#include "tests/win32/saves/saves_fixture.h"
#include "tests/harness/blocked_names.h"
#include "tests/harness/engine_recorder.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/trace.h"

namespace {

class SlotSaves : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        folder.install();
        installFakeEngine();
        fake.give(kSlotFirst, game);
        fake.give(0, integerVariables(256, 0));
        fake.give(256, integerVariables(4096, 0));
        fake.snapshot = plainSnapshot(1, 2, 3);
        window = makeTestWindow();
        startupState.mainWindow = window;
        strcpy(startupState.scriptName, "SYSTEM.OXM");
        engineState.engineReady = 1;
        root = folder.path("");
        rescanSlotCatalogue();
    }
    void TearDown() override { DestroyWindow(window); }
    // Makes another folder the save folder, as at the next start of a game that saves there:
    // this run has written nothing there yet.
    void saveInto(const std::string &where) {
        root = where;
        strcpy(saveFolder, where.c_str());
        resetCatalogueState();
        rescanSlotCatalogue();
    }
    std::string slotPath(int32_t slot) const {
        char name[16];
        slotFileName(slot, name, sizeof name);
        return root + name;
    }
    std::string picturePath(int32_t slot) const {
        char name[16];
        thumbnailFileName(slot, name);
        return root + name;
    }
    // The variables stored in a slot file, unscrambled by hand.
    Bytes storedGame(int32_t slot) const {
        Bytes file = readFileBlock(slotPath(slot));
        if (file.size() < 16) return {};
        applySlotStream(file.data(), file.data() + 16, file.size() - 16);
        return Bytes(file.begin() + 16, file.end());
    }
    int32_t callHost(HLOCAL(__cdecl *function)(HLOCAL), HLOCAL argument) { return takeInt(function(argument)); }
    // Host function 10 with -1, count times, each a game of its own (numbered on from first):
    // the automatic slot each was found in afterwards, -1 for none.
    std::vector<int32_t> automaticSaves(int count, int first = 0) {
        std::vector<int32_t> landed;
        for (int i = first; i < first + count; ++i) {
            const Bytes saved = mixedVariables(5120, i, -i, 500 + unsigned(i));
            fake.give(kSlotFirst, saved);
            EXPECT_EQ(callHost(saveToSlot, makeIntBlock(-1)), 0);
            int32_t found = -1;
            for (int32_t slot = 1000; slot < 1010; ++slot)
                if (storedGame(slot) == saved) found = slot;
            landed.push_back(found);
        }
        return landed;
    }
    // Folders holding a file at every temporary name of the slot file: it cannot be written
    // until they are cleared.
    void blockWrites(int32_t slot) {
        auto &blocked = blockedWrites[slot];
        blocked = std::make_unique<TemporaryNamesBlocked>(slotPath(slot));
        ASSERT_TRUE(blocked->ready());
    }
    void clearWrites(int32_t slot) { blockedWrites.erase(slot); }
    std::map<int32_t, std::unique_ptr<TemporaryNamesBlocked>> blockedWrites;
    uint64_t writeTimeOf(int32_t slot) const {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        EXPECT_TRUE(GetFileAttributesExA(slotPath(slot).c_str(), GetFileExInfoStandard, &data)) << slot;
        return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    }
    // What host functions 12, 13 and 11 give for automatic position k.
    struct Position {
        std::string label, picture;
        int32_t loads; // the slot that host function 13 asks to load
    };
    Position atPosition(int32_t k) {
        Position at{};
        const BlockText label = takeString(slotLabel(makeIntBlock(1000 + k)));
        at.label = label.present ? label.text : "(none)";
        const BlockText picture = takeString(slotThumbnailPath(makeIntBlock(1000 + k)));
        at.picture = picture.present ? picture.text : "(none)";
        EXPECT_EQ(callHost(requestSlotLoad, makeIntBlock(1000 + k)), 0);
        const auto posted = postedCommands(window);
        at.loads = posted.size() == 1 ? int32_t(posted[0].first) - CMD_LOAD_AUTO + 1000 : -1;
        return at;
    }

    SaveFolder folder;
    std::string root; // the save folder, ending in a backslash
    HWND window = nullptr;
    // The first two variables, 150 and -9, are easy to recognise in a slot file's header.
    Bytes game = mixedVariables(5120, 150, -9, 3);
};

TEST_F(SlotSaves, AFreeManualSlotIsSavedWithoutAsking) {
    BoxWatcher watcher(answersInTurn({IDCANCEL}));
    saveSlot(3, window, SaveOrigin::fromMenu);
    EXPECT_TRUE(watcher.boxes().empty());
    const Bytes file = readFileBlock(slotPath(3));
    ASSERT_EQ(file.size(), 16 + game.size());
    uint8_t header[16];
    memcpy(header, file.data(), 16);
    applySlotStream(header, nullptr, 0);
    EXPECT_EQ(loadU32(header + 4), 0u) << "reserved";
    EXPECT_EQ(int32_t(loadU32(header + 8)), 150);
    EXPECT_EQ(int32_t(loadU32(header + 12)), -9);
    EXPECT_EQ(storedGame(3), game);
    EXPECT_NE(Bytes(file.begin() + 16, file.end()), game) << "stored scrambled";

    // The engine was suspended around the save and asked with the menu's flag.
    const TraceEntry want[] = {{"OXM_Suspend"},
                               {"OXM_GetExternalVariables 4352 5120 1"},
                               {"OXM_GetScreenSnapshot -16 0 0 0 1"},
                               {"OXM_Resume"}};
    CHECK_TRACE(recordedEngineCalls(), want);
    EXPECT_EQ(fake.readyDuringGet, 0) << "engineReady is clear while the save runs";
    EXPECT_EQ(engineState.engineReady, 1);
    EXPECT_EQ(slotSaveState.slotSaveLock, 0);

    // Thumbnail and catalogue follow.
    EXPECT_EQ(readFileBlock(picturePath(3)).size(), 54u + 22500u);
    EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[3].inUse, 1);
    EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[3].label[0], '*') << "150 is above 100";
    EXPECT_EQ(catalogueState.slotCatalogue.newestManual, 3);
    for (HLOCAL block : fake.givenOut) EXPECT_EQ(LocalSize(block), 0u);
}

TEST_F(SlotSaves, OverwritingAsksAndCancelChangesNothing) {
    saveSlot(3, window, SaveOrigin::fromMenu);
    const Bytes file = readFileBlock(slotPath(3)), picture = readFileBlock(picturePath(3));
    const SlotEntry entry = catalogueState.slotCatalogue.manualSlots[3];
    fake.give(kSlotFirst, mixedVariables(5120, 1, 2, 4));
    fake.snapshot = plainSnapshot(9, 9, 9);
    clearRecordedEngineCalls();
    {
        BoxWatcher watcher(answersInTurn({IDCANCEL, IDOK}));
        saveSlot(3, window, SaveOrigin::fromMenu);
        const std::vector<BoxSeen> seen = watcher.boxes();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "確認");
        EXPECT_EQ(seen[0].text, "上書きしてよろしいですか？");
        EXPECT_EQ(seen[0].owner, window);
        EXPECT_EQ(readFileBlock(slotPath(3)), file);
        EXPECT_EQ(readFileBlock(picturePath(3)), picture);
        EXPECT_STREQ(catalogueState.slotCatalogue.manualSlots[3].label, entry.label);
        EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[3].fileTime, entry.fileTime);
        EXPECT_EQ(recordedEngineCalls(), std::vector<std::string>{"OXM_Resume"})
            << "Cancel still resumes, and only that";
        EXPECT_EQ(engineState.engineReady, 1);

        saveSlot(3, window, SaveOrigin::fromMenu);
        EXPECT_EQ(watcher.boxes().size(), 2u);
    }
    EXPECT_NE(readFileBlock(slotPath(3)), file);
    EXPECT_EQ(storedGame(3), *fake.range(kSlotFirst));
    EXPECT_NE(readFileBlock(picturePath(3)), picture);
}

TEST_F(SlotSaves, NothingHappensWhileTheEngineIsNotReady) {
    // Both kinds of origin are tried, and OK would be given to any question, so only the readiness
    // check can hold the saves back.
    engineState.engineReady = 0;
    BoxWatcher watcher(answersInTurn({IDOK}));
    saveSlot(3, window, SaveOrigin::fromMenu);
    saveSlot(1000, window, SaveOrigin::byScript);
    EXPECT_TRUE(recordedEngineCalls().empty());
    EXPECT_FALSE(fileExistsAt(slotPath(3)));
    EXPECT_EQ(slotSaveState.slotSaveLock, 0);
    EXPECT_EQ(engineState.engineReady, 0);
}

TEST_F(SlotSaves, SlotsOutsideTheRangesWriteNothing) {
    // The values sit at the edges of the two ranges, 0 to 9 and 1000 to 1009, with one far beyond
    // them.
    for (int32_t slot : {10, -1, 999, 1010, 40000}) {
        clearRecordedEngineCalls();
        saveSlot(slot, window, SaveOrigin::fromMenu);
        // Unlike a save with the engine not ready, a wrong slot number still ends in one resume.
        EXPECT_EQ(recordedEngineCalls(), std::vector<std::string>{"OXM_Resume"}) << slot;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder.path("*.SAV").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a slot file appeared";
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

TEST_F(SlotSaves, WithoutVariablesNothingIsWritten) {
    // The fake now answers null for the variables. The save ends there: no snapshot is asked for
    // and no picture is made, but the engine is resumed.
    fake.ranges.clear();
    saveSlot(4, window, SaveOrigin::fromMenu);
    EXPECT_FALSE(fileExistsAt(slotPath(4)));
    EXPECT_FALSE(fileExistsAt(picturePath(4)));
    EXPECT_EQ(recordedEngineCalls(),
              (std::vector<std::string>{"OXM_Suspend", "OXM_GetExternalVariables 4352 5120 1", "OXM_Resume"}));
    EXPECT_EQ(engineState.engineReady, 1);
}

// Carries one host call to the engine thread and its answer back. It lives on fromEngine's stack.
struct HostCall {
    HLOCAL(__cdecl *function)(HLOCAL);
    int32_t argument;
    int32_t result;
};

void callOnEngineThread(void *context) {
    auto *call = static_cast<HostCall *>(context);
    // The argument block is made and the answer is read on the same thread that makes the call.
    call->result = takeInt(call->function(makeIntBlock(call->argument)));
}

// Calls a host function as the engine would, from another thread. The test's thread handles sent
// messages meanwhile, which a question box needs, because its owner window belongs to that thread.
int32_t fromEngine(HLOCAL(__cdecl *function)(HLOCAL), int32_t argument) {
    // -99 is none of the answers the tests expect, so a call that never finished is noticed.
    HostCall call{function, argument, -99};
    onEngineThread(callOnEngineThread, &call);
    return call.result;
}

TEST_F(SlotSaves, ScriptsSaveTheNextAutomaticSlotWithoutAsking) {
    BoxWatcher watcher(answersInTurn({IDCANCEL}));
    EXPECT_EQ(fromEngine(saveToSlot, -1), 0);
    EXPECT_TRUE(fileExistsAt(slotPath(1000)));
    EXPECT_TRUE(fileExistsAt(picturePath(1000)));
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_GetExternalVariables 4352 5120 0"), 1u)
        << "a script's save has flag 0";
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_GetScreenSnapshot -16 0 0 0 0"), 1u);
    EXPECT_EQ(fromEngine(saveToSlot, -1), 0);
    EXPECT_TRUE(fileExistsAt(slotPath(1001)));
    EXPECT_FALSE(fileExistsAt(slotPath(1002)));

    // Fill the rest; then, at the next start, the oldest file is replaced, without a question.
    for (int i = 2; i < 10; ++i) EXPECT_EQ(fromEngine(saveToSlot, -1), 0);
    for (int i = 0; i < 10; ++i)
        setWriteTime(slotPath(1000 + i), fileTimeOf(2020, 1, 1, 0, 0) + uint64_t(i) * 600000000);
    setWriteTime(slotPath(1006), fileTimeOf(2019, 1, 1, 0, 0));
    saveInto(root);
    EXPECT_EQ(catalogueState.slotCatalogue.nextAuto, 0);
    const Bytes before = readFileBlock(slotPath(1006));
    EXPECT_EQ(fromEngine(saveToSlot, -1), 0);
    EXPECT_NE(readFileBlock(slotPath(1006)), before);
    EXPECT_TRUE(watcher.boxes().empty());
}

// A clock set back: the files of an earlier run are dated ahead of every save made now. This
// run's saves are the newest all the same: they go round the slots instead of replacing one slot
// again and again, each is the newest position as soon as it is made, and host function 14
// names the manual slot saved last.
TEST_F(SlotSaves, SavesOfThisRunAreNewerThanFilesDatedAhead) {
    automaticSaves(10);
    saveSlot(2, window, SaveOrigin::fromMenu);
    saveSlot(7, window, SaveOrigin::fromMenu);
    FILETIME clock;
    GetSystemTimeAsFileTime(&clock);
    const uint64_t yearAhead =
        (uint64_t(clock.dwHighDateTime) << 32 | clock.dwLowDateTime) + uint64_t(365) * 24 * 3600 * 10000000;
    for (int i = 0; i < 10; ++i) setWriteTime(slotPath(1000 + i), yearAhead + uint64_t(i) * 600000000);
    setWriteTime(slotPath(2), yearAhead);
    saveInto(root);
    EXPECT_EQ(callHost(slotStatus, makeIntBlock(0)), 2) << "nothing saved yet: the file times decide";
    EXPECT_EQ(atPosition(0).loads, 1000);
    // A save that could not be written is no save of this run: the slot keeps its place, and the
    // newest manual slot stays.
    blockWrites(1000);
    blockWrites(7);
    EXPECT_EQ(automaticSaves(1, 19), std::vector<int32_t>{-1});
    {
        BoxWatcher watcher(answersInTurn({IDOK}));
        saveSlot(7, window, SaveOrigin::fromMenu);
        EXPECT_EQ(watcher.boxes().size(), 1u) << "slot 7 holds a save";
    }
    clearWrites(1000);
    clearWrites(7);
    EXPECT_EQ(waitingSaveFailures().count, 2u);
    resetSaveFailures();
    EXPECT_EQ(atPosition(0).loads, 1000);
    EXPECT_EQ(callHost(slotStatus, makeIntBlock(0)), 2);

    for (int32_t want : {1000, 1001, 1002}) {
        SCOPED_TRACE(want);
        EXPECT_EQ(automaticSaves(1, 20 + want - 1000), std::vector<int32_t>{want});
        const Position newest = atPosition(9);
        EXPECT_EQ(newest.loads, want);
        EXPECT_EQ(newest.label, "  " + localMinute(writeTimeOf(want)));
        EXPECT_EQ(newest.picture, picturePath(want));
        EXPECT_EQ(atPosition(0).loads, want + 1) << "the oldest of the earlier run's saves";
    }
    saveSlot(5, window, SaveOrigin::fromMenu);
    EXPECT_EQ(callHost(slotStatus, makeIntBlock(0)), 5) << "the slot dated ahead was taken for the newest";
    saveSlot(3, window, SaveOrigin::fromMenu);
    EXPECT_EQ(callHost(slotStatus, makeIntBlock(0)), 3);
}

// A name taken by something that is no file (a folder, with or without files in it, or a link to
// one, made from the Linux side by the fixture leftover_links.sh) takes no save: the rotation
// passes over it, and the saves go to the other nine and succeed. With all ten names taken,
// host function 10 refuses.
TEST_F(SlotSaves, AutomaticSavesPassOverNamesTakenByNoFile) {
    const std::string links = leftoverLinksFolder();
    ASSERT_FALSE(links.empty()) << "run through CTest, whose fixture makes the links";
    enum Kind { kEmptyFolder, kFullFolder, kLink };
    struct Case {
        const char *what;
        Kind kind;
        const char *where; // under the test's folder, or the fixture's for the link
    };
    const Case cases[] = {
        {"an empty folder", kEmptyFolder, "empty\\"},
        {"a folder with a file in it", kFullFolder, "full\\"},
        {"a link to a folder", kLink, "slot-link\\"},
    };
    const std::vector<int32_t> want = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1001, 1002};
    const auto ourFiles = [&](const std::string &where) {
        for (int32_t slot = 1001; slot < 1010; ++slot) {
            root = where;
            DeleteFileA(slotPath(slot).c_str());
            DeleteFileA(picturePath(slot).c_str());
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string where = c.kind == kLink ? links + "\\" + c.where : folder.path(c.where);
        const std::string taken = where + "VESK1000.SAV";
        if (c.kind == kLink) {
            ourFiles(where); // a run of the test outside CTest's fixture may have left them
        } else {
            ASSERT_TRUE(CreateDirectoryA(where.c_str(), nullptr));
            ASSERT_TRUE(CreateDirectoryA(taken.c_str(), nullptr));
        }
        if (c.kind == kFullFolder) writeFileBlock(taken + "\\kept", {'k', 'e', 'p', 't'});
        ASSERT_NE(GetFileAttributesA(taken.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        saveInto(where);
        resetSaveFailures();
        EXPECT_EQ(automaticSaves(11), want);
        EXPECT_EQ(waitingSaveFailures().count, 0u) << "a save failed";
        EXPECT_NE(GetFileAttributesA(taken.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "still there";
        if (c.kind == kFullFolder) {
            EXPECT_EQ(readFileBlock(taken + "\\kept"), (Bytes{'k', 'e', 'p', 't'}));
        }
        if (c.kind == kLink) {
            EXPECT_EQ(readFileBlock(links + "\\outside\\folder\\kept"), (Bytes{'k', 'e', 'p', 't'}));
            ourFiles(where);
        }
        resetSaveFailures();
    }

    const std::string allTaken = folder.path("all\\");
    ASSERT_TRUE(CreateDirectoryA(allTaken.c_str(), nullptr));
    root = allTaken;
    for (int32_t slot = 1000; slot < 1010; ++slot) ASSERT_TRUE(CreateDirectoryA(slotPath(slot).c_str(), nullptr));
    saveInto(allTaken);
    clearRecordedEngineCalls();
    EXPECT_EQ(callHost(saveToSlot, makeIntBlock(-1)), -1);
    EXPECT_TRUE(recordedEngineCalls().empty()) << "a save was tried";
    EXPECT_EQ(waitingSaveFailures().count, 0u);
}

TEST_F(SlotSaves, ScriptSaveArgumentsOutsideTheManualSlotsAreRefused) {
    // An automatic slot cannot be named by number, not even 1000; a script reaches that range only
    // through -1. The refusal comes before the engine is asked for anything.
    for (int32_t n : {1003, 10, -2, 1000}) EXPECT_EQ(callHost(saveToSlot, makeIntBlock(n)), -1) << n;
    EXPECT_TRUE(recordedEngineCalls().empty());
    EXPECT_FALSE(fileExistsAt(slotPath(1003)));
    // A null argument is slot 0.
    EXPECT_EQ(fromEngine(saveToSlot, 0), 0);
    EXPECT_TRUE(fileExistsAt(slotPath(0)));
}

TEST_F(SlotSaves, AScriptIsAskedOnItsOwnThreadWithTheMainWindowAsOwner) {
    // Slot 5 is still empty here, so this save needs no watcher. The script's save below is the
    // one that finds a file and asks.
    saveSlot(5, window, SaveOrigin::fromMenu);
    BoxWatcher watcher(answersInTurn({IDOK}));
    fake.give(kSlotFirst, mixedVariables(5120, 1, 1, 8));
    EXPECT_EQ(fromEngine(saveToSlot, 5), 0);
    ASSERT_EQ(watcher.boxes().size(), 1u);
    EXPECT_EQ(watcher.boxes()[0].owner, window);
    EXPECT_EQ(storedGame(5), *fake.range(kSlotFirst));
}

TEST_F(SlotSaves, TwoSavesOfOneGameDifferOnDiskAndLoadAlike) {
    saveSlot(1, window, SaveOrigin::fromMenu);
    saveSlot(2, window, SaveOrigin::fromMenu);
    EXPECT_NE(readFileBlock(slotPath(1)), readFileBlock(slotPath(2)));
    for (int32_t slot : {1, 2}) {
        restartIntoSlot(slot, false);
        fake.handed.clear();
        EXPECT_EQ(callHost(loadPendingSlot, nullptr), 0);
        ASSERT_EQ(fake.handed.size(), 1u);
        EXPECT_EQ(fake.handed[0].bytes, game);
    }
}

TEST_F(SlotSaves, RestartIntoASlotAndLoadIt) {
    // The script has loaded the system saves (there are none yet): from then on a restart writes them.
    ASSERT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedNothing);
    saveSlot(3, window, SaveOrigin::fromMenu);
    clearRecordedEngineCalls();
    restartIntoSlot(3, false);
    // The system saves are written first, then the script is stopped and started again.
    const TraceEntry restart[] = {
        {"OXM_GetExternalVariables 0 256 0"},
        {"OXM_GetExternalVariables 256 4096 0"},
        {"OXM_StopScript"},
        {"OXM_RegisterArchive \"DATA9.OXK\""},
        {"OXM_RegisterArchive \"DATA?.OXK\"", TRACE_REPEAT},
        {"OXM_RegisterArchive \"DATA.OXK\""},
        {"OXM_StartScript \"SYSTEM.OXM\""},
    };
    // Checks the order as well: the system saves are read while the old script still runs, and the
    // archives are registered between the stop and the new start.
    CHECK_TRACE(recordedEngineCalls(), restart);
    // One DATA9.OXK, nine that match the repeated entry and one DATA.OXK make 11. The repeated
    // entry by itself does not fix the number.
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_RegisterArchive *"), 11u);
    EXPECT_EQ(fake.pendingAtStart, 3) << "the new script finds the slot pending";
    // The name of the system save file that the restart wrote from the two ranges read first.
    EXPECT_TRUE(fileExistsAt(folder.path("VESKSYS.SAV")));
    EXPECT_EQ(engineState.engineReady, 1);

    fake.handed.clear();
    // The argument plays no part: 123 gives the same answer as the null that other tests pass.
    EXPECT_EQ(fromEngine(loadPendingSlot, 123), 0);
    ASSERT_EQ(fake.handed.size(), 1u);
    EXPECT_EQ(fake.handed[0].first, kSlotFirst);
    EXPECT_EQ(fake.handed[0].count, kSlotCount);
    EXPECT_EQ(fake.handed[0].bytes, game);
    // The block has to reach the engine unlocked.
    EXPECT_EQ(fake.handed[0].lockCount, 0u);
    EXPECT_EQ(slotSaveState.lastLoadedSlot, 3);
    EXPECT_EQ(slotSaveState.pendingSlot, -1);
    EXPECT_EQ(callHost(slotStatus, makeIntBlock(1)), 3);
    // The first load cleared pendingSlot, so a second one has nothing to load and hands over no
    // block.
    EXPECT_EQ(callHost(loadPendingSlot, nullptr), -1) << "taken once";
    EXPECT_EQ(fake.handed.size(), 1u);
}

// A script's save holds the engine while it writes (an admitted host call of the engine's
// thread). A restart or a load that the window's thread carries out meanwhile, such as one held
// while the player was asked and released when the question closed, waits for that save and
// then runs: neither the save nor the restart is dropped.
struct SaveInProgress {
    HANDLE thread;
    // Set by the thread just before it lets go of the engine, and read by the test as soon as the
    // restart returns.
    volatile LONG released;
};
DWORD WINAPI finishSaveLater(LPVOID parameter) {
    auto *save = static_cast<SaveInProgress *>(parameter);
    // The save ends once the restart has begun its stop and so waits for it; a restart that
    // does not wait has long returned by the time this gives up.
    waitUntil(stopUnderWay);
    // The flag goes first. The restart may run on as soon as the engine is released, and a flag
    // set later could still read 0 in the test.
    InterlockedExchange(&save->released, 1);
    releaseEngine();
    endHostCall();
    return 0;
}

TEST_F(SlotSaves, ARestartWhileAScriptsSaveHoldsTheEngineWaitsForIt) {
    saveSlot(3, window, SaveOrigin::fromMenu);
    // Both ways to restart are tried: back to the title, with no slot pending, and into slot 3.
    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "title");
        resetScriptGate();
        clearRecordedEngineCalls();
        // Both claims are made before the thread starts, so the engine is surely held when the
        // restart is called. The thread gives them back in the opposite order.
        ASSERT_TRUE(admitHostCall());
        ASSERT_TRUE(claimEngine());
        SaveInProgress save{nullptr, 0};
        save.thread = CreateThread(nullptr, 0, finishSaveLater, &save, 0, nullptr);
        ASSERT_NE(save.thread, nullptr);
        const Restart restart = load ? restartIntoSlot(3, false) : restartScript(-1);
        // Read before the wait for the thread, since after that wait the flag would be 1 whether
        // or not the restart had waited.
        const bool releasedFirst = save.released == 1;
        WaitForSingleObject(save.thread, 10000);
        CloseHandle(save.thread);
        EXPECT_EQ(restart, Restart::done);
        EXPECT_TRUE(releasedFirst) << "the restart ran while the save still held the engine";
        // One stop shows that the restart was delayed, neither dropped nor run twice.
        EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_StopScript"), 1u);
        EXPECT_EQ(slotSaveState.pendingSlot, load ? 3 : -1);
        EXPECT_EQ(engineState.engineReady, 1);
        slotSaveState.pendingSlot = -1;
    }
}

TEST_F(SlotSaves, RestartsWithoutASaveOrAReadyEngineDoNothing) {
    // An empty manual slot, an automatic one by position and by number, and a number outside both
    // ranges: each has to leave the running script alone.
    restartIntoSlot(3, false);
    restartIntoSlot(1000, true);
    restartIntoSlot(1000, false);
    restartIntoSlot(12, false);
    EXPECT_TRUE(recordedEngineCalls().empty());
    // Slot 3 now has a file, so the refusal below can only come from engineReady.
    saveSlot(3, window, SaveOrigin::fromMenu);
    engineState.engineReady = 0;
    clearRecordedEngineCalls();
    restartIntoSlot(3, false);
    EXPECT_TRUE(recordedEngineCalls().empty());
    EXPECT_EQ(slotSaveState.pendingSlot, -1);
}

TEST_F(SlotSaves, LoadingTheOldestAutomaticSaveByPosition) {
    for (int i = 0; i < 3; ++i) {
        fake.give(kSlotFirst, mixedVariables(5120, i, i, 20 + i));
        saveSlot(1000 + i, window, SaveOrigin::byScript);
    }
    setWriteTime(slotPath(1000), fileTimeOf(2021, 5, 5, 5, 5));
    setWriteTime(slotPath(1001), fileTimeOf(2020, 5, 5, 5, 5)); // the oldest
    setWriteTime(slotPath(1002), fileTimeOf(2022, 5, 5, 5, 5));
    saveInto(root); // the next start: the file times decide
    restartIntoSlot(1000, true);
    EXPECT_EQ(slotSaveState.pendingSlot, 1001);
    fake.handed.clear();
    EXPECT_EQ(callHost(loadPendingSlot, nullptr), 0);
    EXPECT_EQ(fake.handed.at(0).bytes, mixedVariables(5120, 1, 1, 21));
    // By index: slot 1002 itself.
    restartIntoSlot(1002, false);
    EXPECT_EQ(slotSaveState.pendingSlot, 1002);
}

TEST_F(SlotSaves, PendingSlotsThatCannotBeLoadedAnswerMinusOne) {
    std::mt19937 random(12);
    Bytes noise(7000);
    for (uint8_t &b : noise) b = uint8_t(random());
    struct Case {
        const char *what;
        Bytes file;
        bool present;
        bool huge;
        int32_t result;
    };
    const Case cases[] = {
        {"missing", {}, false, false, -1},
        {"zero-length", {}, true, false, -1},
        {"ten bytes", Bytes(10, 1), true, false, -1},
        {"header only", Bytes(16, 1), true, false, -1},
        {"huge", {}, true, true, -1},
        {"random bytes", noise, true, false, 0}, // loads as stored: the engine decides what it makes of them
    };
    for (const Case &c : cases) {
        DeleteFileA(slotPath(7).c_str());
        if (c.huge) {
            HANDLE file = CreateFileA(slotPath(7).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            LONG high = 0;
            SetFilePointer(file, LONG(kSlotFileMaximum + 1), &high, FILE_BEGIN);
            ASSERT_TRUE(SetEndOfFile(file));
            CloseHandle(file);
        } else if (c.present) {
            writeFileBlock(slotPath(7), c.file);
        }
        slotSaveState.pendingSlot = 7;
        slotSaveState.lastLoadedSlot = 2;
        fake.handed.clear();
        EXPECT_EQ(callHost(loadPendingSlot, nullptr), c.result) << c.what;
        EXPECT_EQ(slotSaveState.pendingSlot, -1) << c.what;
        if (c.result < 0) {
            EXPECT_TRUE(fake.handed.empty()) << c.what;
            EXPECT_EQ(slotSaveState.lastLoadedSlot, 2) << c.what;
        } else {
            ASSERT_EQ(fake.handed.size(), 1u);
            Bytes want = c.file;
            applySlotStream(want.data(), want.data() + 16, want.size() - 16);
            EXPECT_EQ(fake.handed[0].bytes, Bytes(want.begin() + 16, want.end()));
            EXPECT_EQ(slotSaveState.lastLoadedSlot, 7);
        }
    }
}

TEST_F(SlotSaves, ASlotFileWithSeedZeroLoadsAsStored) {
    Bytes file(16, 0);
    file.insert(file.end(), game.begin(), game.end());
    writeFileBlock(slotPath(6), file);
    slotSaveState.pendingSlot = 6;
    EXPECT_EQ(callHost(loadPendingSlot, nullptr), 0);
    ASSERT_EQ(fake.handed.size(), 1u);
    EXPECT_EQ(fake.handed[0].bytes, game);
}

TEST_F(SlotSaves, LeftoverTemporaryFilesAreIgnored) {
    saveSlot(8, window, SaveOrigin::fromMenu);
    const auto temporary = [](const std::string &path) { return path.substr(0, path.size() - 1) + "~"; };
    for (int32_t slot : {8, 9}) {
        writeFileBlock(slotPath(slot) + ".tmp", Bytes(100, 0x55));
        writeFileBlock(temporary(slotPath(slot)), Bytes(100, 0x55));
    }
    rescanSlotCatalogue();
    EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[9].inUse, 0);
    restartIntoSlot(8, false);
    EXPECT_EQ(callHost(loadPendingSlot, nullptr), 0);
    EXPECT_EQ(fake.handed.back().bytes, game);
    BoxWatcher watcher(answersInTurn({IDOK}));
    saveSlot(8, window, SaveOrigin::fromMenu);
    EXPECT_FALSE(fileExistsAt(slotPath(8) + ".tmp"));
    EXPECT_FALSE(fileExistsAt(temporary(slotPath(8))));
}

// The picture follows its slot file: a save that could not be written keeps the picture of the
// game it kept, and the player is told.
TEST_F(SlotSaves, ASlotFileThatCannotBeWrittenKeepsItsPictureAndIsReported) {
    saveSlot(2, window, SaveOrigin::fromMenu);
    const Bytes old = readFileBlock(slotPath(2));
    // A folder holding a file where the temporary file would go: the slot file cannot be made.
    blockWrites(2);
    fake.snapshot = plainSnapshot(0, 0, 200);
    const Bytes picture = readFileBlock(picturePath(2));
    setWriteTime(slotPath(2), fileTimeOf(2001, 2, 3, 4, 5));
    resetSaveFailures();
    {
        BoxWatcher watcher(answersInTurn({IDOK}));
        saveSlot(2, window, SaveOrigin::fromMenu);
    }
    EXPECT_EQ(readFileBlock(slotPath(2)), old);
    EXPECT_EQ(readFileBlock(picturePath(2)), picture) << "the picture of the game the slot kept";
    EXPECT_EQ(std::string(catalogueState.slotCatalogue.manualSlots[2].label + 2),
              localMinute(fileTimeOf(2001, 2, 3, 4, 5)))
        << "rescanned";
    const SaveFailures failures = waitingSaveFailures();
    ASSERT_EQ(failures.count, 1u);
    EXPECT_STREQ(failures.entries[failures.first].name, "VESK0002.SAV");
    EXPECT_NE(failures.entries[failures.first].error, 0u);
    // An automatic slot without a file gets no picture either.
    blockWrites(1000);
    saveSlot(1000, window, SaveOrigin::byScript);
    EXPECT_FALSE(fileExistsAt(slotPath(1000)));
    EXPECT_FALSE(fileExistsAt(picturePath(1000)));
    EXPECT_EQ(waitingSaveFailures().count, 2u);
    resetSaveFailures();
    clearWrites(2);
    clearWrites(1000);
}

// The question is decided from the file as it is at that moment: a slot that another program
// held at the last scan, or that was saved since by another copy, is asked about all the same.
// A held file's load waits for the hold to pass.
TEST_F(SlotSaves, TheQuestionAsksOfTheFileAsItIsNow) {
    saveSlot(4, window, SaveOrigin::fromMenu);
    const Bytes saved = readFileBlock(slotPath(4));
    {
        FileHolder holder(slotPath(4), 0);
        ASSERT_TRUE(holder.holding());
        rescanSlotCatalogue();
        EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[4].inUse, 1) << "held, never empty";
        BoxWatcher watcher(answersInTurn({IDCANCEL}));
        saveSlot(4, window, SaveOrigin::fromMenu);
        const std::vector<BoxSeen> boxes = watcher.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "上書きしてよろしいですか？");
    }
    // Saved outside while the catalogue said empty.
    writeFileBlock(slotPath(6), saved);
    {
        BoxWatcher watcher(answersInTurn({IDCANCEL}));
        saveSlot(6, window, SaveOrigin::fromMenu);
        EXPECT_EQ(watcher.boxes().size(), 1u);
    }
    EXPECT_EQ(readFileBlock(slotPath(6)), saved);
    // Host function 1 waits for a short hold.
    FileHolder holder(slotPath(4), 1000);
    ASSERT_TRUE(holder.holding());
    slotSaveState.pendingSlot = 4;
    fake.handed.clear();
    EXPECT_EQ(callHost(loadPendingSlot, nullptr), 0);
    ASSERT_EQ(fake.handed.size(), 1u);
    EXPECT_EQ(fake.handed[0].bytes, game);
}

} // namespace

namespace {
// The lasting variables go with every slot save that was written, from the same suspended engine:
// an end without the exit then loses nothing the player saw saved. A save that was declined or
// failed writes none of them.
TEST_F(SlotSaves, EverySavedSlotCarriesTheLastingVariables) {
    const std::string sys = folder.path("VESKSYS.SAV");
    saveSlot(3, window, SaveOrigin::fromMenu);
    EXPECT_FALSE(fileExistsAt(sys)) << "not this run's to write before a load decided";
    EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedNothing);

    const Bytes lasting = mixedVariables(256, 5, 77, 9);
    fake.give(0, lasting);
    clearRecordedEngineCalls();
    saveSlot(1004, window, SaveOrigin::byScript);
    const TraceEntry want[] = {{"OXM_Suspend"},
                               {"OXM_GetExternalVariables 4352 5120 0"},
                               {"OXM_GetScreenSnapshot -16 0 0 0 0"},
                               {"OXM_GetExternalVariables 0 256 0"},
                               {"OXM_GetExternalVariables 256 4096 0"},
                               {"OXM_Resume"}};
    CHECK_TRACE(recordedEngineCalls(), want);
    Bytes file = readFileBlock(sys);
    ASSERT_EQ(file.size(), 4 + lasting.size() + 4);
    SaveScrambler::unscramble(file.data(), file.size() - 4);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + lasting.size()), lasting);

    // Declined, and failed: the system saves stay as they are.
    const Bytes stored = readFileBlock(sys);
    fake.give(0, mixedVariables(256, 6, 78, 10));
    {
        BoxWatcher watcher(answersInTurn({IDCANCEL}));
        saveSlot(3, window, SaveOrigin::fromMenu);
        EXPECT_EQ(watcher.boxes().size(), 1u);
    }
    EXPECT_EQ(readFileBlock(sys), stored);
    blockWrites(2);
    saveSlot(2, window, SaveOrigin::fromMenu);
    clearWrites(2);
    EXPECT_FALSE(fileExistsAt(slotPath(2)));
    EXPECT_EQ(readFileBlock(sys), stored);
    resetSaveFailures();
}
} // namespace

namespace {
// A file system that keeps file times in whole seconds, as old ext3 does (FAT32 keeps two),
// mounted for the run by the fixture coarse_times.sh.
class CoarseTimes : public SlotSaves {
  protected:
    void SetUp() override {
        SlotSaves::SetUp();
        const std::string disk = windowsPath(environmentText("VESK_COARSE_TIMES"));
        if (disk.empty() || !fileExistsAt(disk + "\\coarse-times"))
            GTEST_SKIP() << "no file system of whole seconds mounted at VESK_COARSE_TIMES (needs loop mounts)";
        runFolder = disk + "\\run-" + std::to_string(GetCurrentProcessId()) + "\\";
        removeTree(runFolder);
        ASSERT_TRUE(CreateDirectoryA(runFolder.c_str(), nullptr)) << runFolder;
        saveInto(runFolder);
    }
    void TearDown() override {
        if (!runFolder.empty()) removeTree(runFolder);
        SlotSaves::TearDown();
    }
    std::string runFolder;
};

// Saves made within a second share one file time there: they go round the ten slots in the
// order they were made, the eleventh replacing the first.
TEST_F(CoarseTimes, ManySavesWithinOneSecondGoRoundAllTenSlots) {
    std::vector<int32_t> landed = automaticSaves(10), want;
    for (int round = 0; round < 2; ++round)
        for (int32_t slot = 1000; slot < 1010; ++slot) want.push_back(slot);
    std::set<uint64_t> times;
    for (int32_t slot = 1000; slot < 1010; ++slot) {
        times.insert(writeTimeOf(slot));
        EXPECT_EQ(writeTimeOf(slot) % 10000000, 0u) << slot << ": not a time of whole seconds";
    }
    EXPECT_LT(times.size(), 10u) << "every save had a second of its own: no tie to tell apart";
    const std::vector<int32_t> more = automaticSaves(10, 10);
    landed.insert(landed.end(), more.begin(), more.end());
    EXPECT_EQ(landed, want);
}
} // namespace
