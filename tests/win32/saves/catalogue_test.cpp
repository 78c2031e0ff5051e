// The catalogue scan against real slot files and file times, its menu texts, and host
// functions 11 to 14.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/engine/value_blocks_core.h"
#include "host/saves/saves.h"
#include "host/window/commands.h"
#include "host/window/display.h"
#include "host/window/slot_menu.h"
#include "tests/win32/saves/saves_fixture.h"

namespace {

// Writes real slot files with chosen write times into a test folder, scans them, and compares what
// the host then reports: the catalogue in memory, the menu texts and the answers of the host
// functions. The fixture puts its own window and menu into the host's global state, and scan()
// rebuilds the catalogue before it relabels the menu. Numbers 0 to 9 mean manual slots throughout.
// From 1000 up, a number names a file when one is written, but a position in age order when a host
// function is asked.
uint64_t minutes(int n) {
    // File times count steps of 100 ns, so 600000000 of them make one minute; minutes(5) lies five
    // minutes after the base time.
    return fileTimeOf(2024, 6, 1, 12, 0) + uint64_t(n) * 600000000;
}

class Catalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        folder.install();
        window = makeTestWindow();
        startupState.mainWindow = window;
        menu = CreateMenu();
        // Every item starts as "empty", so a test can tell an item that was relabelled from one
        // that was left alone.
        for (int32_t base : {CMD_LOAD_SLOT, CMD_SAVE_SLOT, CMD_LOAD_AUTO_NTH})
            for (int32_t i = 0; i < 10; ++i) AppendMenuA(menu, MF_STRING, UINT_PTR(base + i), "empty");
        displayState.mainMenu = menu;
    }
    void TearDown() override {
        // The fixture never attaches the menu to the window, so destroying the window alone would
        // not free it.
        DestroyMenu(menu);
        DestroyWindow(window);
    }
    std::string slotPath(int32_t slot) const {
        char name[16];
        slotFileName(slot, name, sizeof name);
        return folder.path(name);
    }
    // A slot file whose header says value, written at the given time.
    void writeSlot(int32_t slot, int32_t value, uint64_t time, uint32_t seed = 0x1234567) {
        Bytes block = integerVariables(20, 0);
        // The offset of 1 skips the type byte of the first variable, so value becomes that
        // variable's integer and the other 19 stay 0.
        storeU32(block.data() + 1, uint32_t(value));
        uint8_t header[16];
        // The header has to be made from the plain block, because applySlotStream then changes the
        // block in place.
        makeSlotHeader(seed, block.data(), block.size(), header);
        applySlotStream(header, block.data(), block.size());
        Bytes file(header, header + 16);
        file.insert(file.end(), block.begin(), block.end());
        writeFileBlock(slotPath(slot), file);
        // The time is set last, since writing the file would give it the current time again.
        setWriteTime(slotPath(slot), time);
    }
    static void scan() {
        rescanSlotCatalogue();
        // On the window's thread, as the start and the menu's saves do it.
        relabelSlotMenu();
    }
    // The item is looked up by command id, not by position. The buffer starts zeroed, so a missing
    // item reads as an empty string.
    std::string menuText(int32_t command) const {
        char text[300] = {};
        GetMenuStringA(menu, UINT(command), text, sizeof text, MF_BYCOMMAND);
        return text;
    }
    // Returns "(none)" when the host answers with no string, which keeps that case apart from an
    // empty label. For n from 1000 the label is that of position n - 1000: label(1000) is the
    // oldest automatic save, whatever its slot number.
    static std::string label(int32_t n) {
        const BlockText taken = takeString(slotLabel(makeIntBlock(n)));
        return taken.present ? taken.text : "(none)";
    }

    SaveFolder folder;
    HWND window = nullptr;
    HMENU menu = nullptr;
};

// Unused automatic slots are listed from the highest number down, so position 0 is slot 1009 and
// position 9 is slot 1000. nextAuto is a position too: 9 makes slot 1000 the first one to be
// filled.
TEST_F(Catalogue, NoFilesAtAll) {
    scan();
    for (const SlotEntry &e : catalogueState.slotCatalogue.manualSlots) EXPECT_EQ(e.inUse, 0);
    EXPECT_EQ(catalogueState.slotCatalogue.newestManual, -1);
    EXPECT_EQ(catalogueState.slotCatalogue.nextAuto, 9);
    EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[0].slotNumber, 1009);
    EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[9].slotNumber, 1000);
    EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[9].fileTime, kNoFileTime);
    EXPECT_EQ(menuText(CMD_LOAD_SLOT), "empty");
    EXPECT_EQ(takeInt(slotStatus(makeIntBlock(0))), -1);
}

TEST_F(Catalogue, LabelsAndTimesComeFromTheFiles) {
    // The first variable decides the mark: 101 gets the star, while 100 and -5 get two spaces,
    // which pins the boundary between 100 and 101.
    writeSlot(2, 101, minutes(5));
    writeSlot(6, 100, minutes(9));
    writeSlot(7, -5, minutes(1), 0); // stored plain
    scan();
    EXPECT_EQ(label(2), "* " + localMinute(minutes(5)));
    EXPECT_EQ(label(6), "  " + localMinute(minutes(9)));
    EXPECT_EQ(label(7), "  " + localMinute(minutes(1)));
    EXPECT_EQ(label(3), "(none)");
    // The catalogue keeps local time while the files carry UTC, so the expected value is converted
    // the same way. The initializer splits the 64-bit time into its low and high halves.
    FILETIME utc{DWORD(minutes(5)), DWORD(minutes(5) >> 32)}, local;
    FileTimeToLocalFileTime(&utc, &local);
    EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[2].fileTime,
              uint64_t(local.dwHighDateTime) << 32 | local.dwLowDateTime);
    EXPECT_EQ(catalogueState.slotCatalogue.newestManual, 6);
    EXPECT_EQ(takeInt(slotStatus(makeIntBlock(0))), 6);

    // The load and save items of slots in use carry the label; the others keep their text.
    EXPECT_EQ(menuText(CMD_LOAD_SLOT + 2), label(2));
    EXPECT_EQ(menuText(CMD_SAVE_SLOT + 2), label(2));
    EXPECT_EQ(menuText(CMD_LOAD_SLOT + 3), "empty");

    // A scan never clears a menu label, even when the file has gone.
    DeleteFileA(slotPath(2).c_str());
    scan();
    EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[2].inUse, 0);
    EXPECT_EQ(menuText(CMD_SAVE_SLOT + 2), "* " + localMinute(minutes(5)));
}

// The player may be tracking the menu: a script's save, on the engine's thread, leaves the
// menu to the window's thread; a save from the menu relabels it at once.
TEST_F(Catalogue, AScriptsSaveRelabelsTheMenuOnlyOnTheWindowsThread) {
    installFakeEngine();
    // The save needs variables to store and an engine marked ready; the fake engine supplies 5120
    // integers from kSlotFirst on.
    fake.give(kSlotFirst, integerVariables(5120, 0));
    engineState.engineReady = 1;
    scan();
    onEngineThread([](void *) { takeInt(saveToSlot(makeIntBlock(4))); }, nullptr);
    ASSERT_EQ(catalogueState.slotCatalogue.manualSlots[4].inUse, 1);
    EXPECT_EQ(menuText(CMD_LOAD_SLOT + 4), "empty") << "the engine's thread changed the menu";
    MSG message;
    // The filter lets only the relabel message through, and PM_REMOVE takes it off the queue. The
    // later check that the menu's own save posts none relies on that.
    ASSERT_TRUE(PeekMessageA(&message, window, kRelabelSlotsMessage, kRelabelSlotsMessage, PM_REMOVE));
    relabelSlotMenu(); // what the main window does with that message
    EXPECT_EQ(menuText(CMD_LOAD_SLOT + 4), label(4));
    EXPECT_EQ(menuText(CMD_SAVE_SLOT + 4), label(4));

    DispatchCommand(window, CMD_SAVE_SLOT + 5, 0); // the menu's save
    EXPECT_EQ(menuText(CMD_SAVE_SLOT + 5), label(5));
    EXPECT_FALSE(PeekMessageA(&message, window, kRelabelSlotsMessage, kRelabelSlotsMessage, PM_REMOVE));
    engineState.engineReady = 0;
}

// Only a strictly later time replaces the newest slot found so far: slots 1 and 5 share minute 3,
// and slot 1 stays. The 10 byte file is shorter than the 16 byte header, so slot 4 is not in use
// and has no label, yet its time of minute 8 still makes it the newest.
TEST_F(Catalogue, EqualTimesKeepTheLowerManualSlotAndAShortFileMayBeNewest) {
    writeSlot(1, 1, minutes(3));
    writeSlot(5, 1, minutes(3));
    scan();
    EXPECT_EQ(catalogueState.slotCatalogue.newestManual, 1);
    writeFileBlock(slotPath(4), Bytes(10, 0x33));
    setWriteTime(slotPath(4), minutes(8));
    scan();
    EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[4].inUse, 0);
    EXPECT_EQ(label(4), "(none)");
    EXPECT_EQ(catalogueState.slotCatalogue.newestManual, 4);
}

TEST_F(Catalogue, AutomaticSlotsInAgeOrder) {
    writeSlot(1000, 1, minutes(30));
    writeSlot(1001, 1, minutes(10));
    writeSlot(1002, 1, minutes(20));
    writeSlot(1003, 1, minutes(20));
    scan();
    // Slots in use come first, oldest to newest: 1001 at minute 10, the two at minute 20, then
    // 1000 at minute 30. Equal times put the higher number first, so 1003 precedes 1002. The
    // unused slots follow, from 1009 down to 1004.
    const int32_t want[10] = {1001, 1003, 1002, 1000, 1009, 1008, 1007, 1006, 1005, 1004};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[k].slotNumber, want[k]) << k;
        // autoOrder holds the slot's offset from 1000, so position 0 gives 1 for slot 1001.
        EXPECT_EQ(catalogueState.slotCatalogue.autoOrder[k], want[k] - 1000) << k;
    }
    EXPECT_EQ(catalogueState.slotCatalogue.nextAuto, 9);
    EXPECT_EQ(label(1000), "  " + localMinute(minutes(10)));
    EXPECT_EQ(menuText(CMD_LOAD_AUTO_NTH + 0), label(1000));
    // Position 4 holds the unused slot 1009, so its item was not relabelled.
    EXPECT_EQ(menuText(CMD_LOAD_AUTO_NTH + 4), "empty");

    // With all ten slots in use there is no free one left, so nextAuto moves from position 9 to
    // position 0, the oldest save, slot 1001.
    for (int i = 4; i < 10; ++i) writeSlot(1000 + i, 1, minutes(40 + i));
    scan();
    EXPECT_EQ(catalogueState.slotCatalogue.nextAuto, 0);
    EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[0].slotNumber, 1001);
    EXPECT_EQ(label(1009), "  " + localMinute(minutes(49)));
}

TEST_F(Catalogue, LoadRequestsArePostedToTheMainWindow) {
    writeSlot(1004, 1, minutes(1));
    scan(); // position 0: slot 1004
    struct Case {
        int32_t n;
        WPARAM command;
        LPARAM lParam;
    };
    // A manual number is posted as it is, even without a file. 1000 is position 0, which holds
    // slot 1004, so the command carries offset 4; 1001 is position 1, the unused slot 1009, hence
    // offset 9. Numbers outside both ranges ask for the title with lParam 1.
    const Case cases[] = {
        {3, CMD_LOAD_SLOT + 3, 0},    {0, CMD_LOAD_SLOT, 0}, {1000, CMD_LOAD_AUTO + 4, 0},
        {1001, CMD_LOAD_AUTO + 9, 0}, {10, CMD_TITLE, 1},    {-1, CMD_TITLE, 1},
    };
    for (const Case &c : cases) {
        HLOCAL argument = makeIntBlock(c.n);
        EXPECT_EQ(takeInt(requestSlotLoad(argument)), 0);
        EXPECT_EQ(LocalSize(argument), 0u) << "argument released";
        // Reading the posted commands also takes them off the queue, so each case sees just its
        // own.
        const auto posted = postedCommands(window);
        ASSERT_EQ(posted.size(), 1u) << c.n;
        EXPECT_EQ(posted[0].first, c.command) << c.n;
        EXPECT_EQ(posted[0].second, c.lParam) << c.n;
    }
}

TEST_F(Catalogue, LabelAndStatusAnswers) {
    writeSlot(0, 500, minutes(2));
    scan();
    // The first four numbers lie outside 0 to 9 and 1000 to 1009; 1000 is a valid position, but no
    // automatic save exists.
    for (int32_t n : {10, 999, -1, 1010, 1000}) EXPECT_EQ(slotLabel(makeIntBlock(n)), nullptr) << n;
    EXPECT_NE(slotLabel(makeIntBlock(0)), nullptr);
    // Query 1 answers the slot loaded last and query 0 the newest manual slot, here slot 0; other
    // queries answer -1.
    slotSaveState.lastLoadedSlot = 1003;
    EXPECT_EQ(takeInt(slotStatus(makeIntBlock(1))), 1003);
    EXPECT_EQ(takeInt(slotStatus(makeIntBlock(0))), 0);
    for (int32_t n : {2, -1, 14}) EXPECT_EQ(takeInt(slotStatus(makeIntBlock(n))), -1) << n;
    EXPECT_EQ(takeInt(slotStatus(nullptr)), 0) << "null reads as 0";
}

// Manual slots and positions are checked differently from other numbers, which go into the file
// name directly and need only the picture. Pictures written after the scan are found without
// another scan, as the path is checked at each call.
TEST_F(Catalogue, ThumbnailPathsNeedTheLabelAndThePicture) {
    const auto path = [](int32_t n) {
        const BlockText path = takeString(slotThumbnailPath(makeIntBlock(n)));
        return std::string(path.present ? path.text : "(none)");
    };
    writeFileBlock(folder.path("VESK0005.BMP"), Bytes(10, 1));
    writeSlot(6, 1, minutes(1));
    writeSlot(1003, 1, minutes(1)); // position 0
    scan();
    EXPECT_EQ(path(5), "(none)") << "no label, picture or not";
    EXPECT_EQ(path(6), "(none)") << "label but no picture";
    writeFileBlock(folder.path("VESK0006.BMP"), Bytes(10, 1));
    EXPECT_EQ(path(6), folder.path("VESK0006.BMP"));
    EXPECT_EQ(path(1000), "(none)");
    writeFileBlock(folder.path("VESK1003.BMP"), Bytes(10, 1));
    EXPECT_EQ(path(1000), folder.path("VESK1003.BMP"));
    writeFileBlock(folder.path("VESK1009.BMP"), Bytes(10, 1));
    EXPECT_EQ(path(1001), folder.path("VESK1009.BMP")) << "position 1 holds slot 1009, in use or not";
    EXPECT_EQ(path(42), "(none)");
    writeFileBlock(folder.path("VESK0042.BMP"), Bytes(10, 1));
    EXPECT_EQ(path(42), folder.path("VESK0042.BMP"));
    // The name is limited to 12 characters: VESK12345.BMP would have 13, so it loses its last
    // letter.
    writeFileBlock(folder.path("VESK12345.BM"), Bytes(10, 1));
    EXPECT_EQ(path(12345), folder.path("VESK12345.BM"));
}

// Carries one host call into a thread and its answer back. It lives on the test's stack, so the
// thread must end before it goes out of scope.
struct ReaderCall {
    HostFunction function;
    int32_t argument;
    HLOCAL answer;
};

DWORD WINAPI callInThread(LPVOID context) {
    auto *call = static_cast<ReaderCall *>(context);
    call->answer = call->function(makeIntBlock(call->argument));
    return 0;
}

TEST_F(Catalogue, ReadersWaitForARebuild) {
    // Slot 0 gets both a file and a picture, so that each of the four functions has a block to
    // answer for argument 0.
    writeSlot(0, 1, minutes(1));
    writeFileBlock(folder.path("VESK0000.BMP"), Bytes(10, 1));
    scan();
    const struct {
        int id;
        HostFunction function;
    } readers[] = {{11, slotThumbnailPath}, {12, slotLabel}, {13, requestSlotLoad}, {14, slotStatus}};
    for (const auto &reader : readers) {
        // The test holds the lock as a rebuild would. A reader that ignored it would finish within
        // the 200 ms and fail the first wait; after the release it must finish.
        acquireFlag(&catalogueState.catalogueLock);
        ReaderCall call{reader.function, 0, nullptr};
        HANDLE thread = CreateThread(nullptr, 0, callInThread, &call, 0, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, 200), DWORD(WAIT_TIMEOUT))
            << "host function " << reader.id << " read while the catalogue was being rebuilt";
        releaseFlag(&catalogueState.catalogueLock);
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0) << reader.id;
        CloseHandle(thread);
        EXPECT_NE(call.answer, nullptr) << reader.id;
        freeBlock(call.answer);
    }
    // Takes the load command that requestSlotLoad posted off the queue.
    postedCommands(window);
}

// A slot file another program holds at the scan keeps its label, its use and its place in the
// age order (its time comes from its attributes); its mark comes once it can be read.
TEST_F(Catalogue, AHeldSlotFileIsInUseNeverEmpty) {
    writeSlot(4, 101, minutes(5));
    for (int i = 0; i < 3; ++i) writeSlot(1000 + i, 1, minutes(10 + i));
    {
        // Both files are held until the end of this block, so the scan inside cannot read them and
        // the one after it can.
        FileHolder manual(slotPath(4), 0), automatic(slotPath(1000), 0);
        ASSERT_TRUE(manual.holding() && automatic.holding());
        scan();
        EXPECT_EQ(label(4), "  " + localMinute(minutes(5))) << "no mark while it cannot be read";
        EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[4].inUse, 1);
        EXPECT_EQ(takeInt(slotStatus(makeIntBlock(0))), 4);
        EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[0].slotNumber, 1000) << "still the oldest";
        EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[0].inUse, 1);
        EXPECT_EQ(label(1000), "  " + localMinute(minutes(10)));
        // Slots 1000 to 1002 fill positions 0 to 2 and the unused ones follow from 1009 down,
        // which leaves 1003 at position 9 as the next target.
        EXPECT_EQ(saveTargetSlot(-1, catalogueState.slotCatalogue), 1003) << "not taken for a free slot";
    }
    scan();
    EXPECT_EQ(label(4), "* " + localMinute(minutes(5)));
}

} // namespace
