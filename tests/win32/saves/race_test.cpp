// A menu save on the window's thread that waits for a script's save which is asking its question.
#include <gtest/gtest.h>

#include <cstring>

#include "host/engine/lifecycle.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/saves/saves.h"
#include "tests/win32/saves/saves_fixture.h"

namespace {

using SaveRace = FreshHostProcess;

// Runs on its own thread because the call does not return until the overwrite question has been
// answered.
DWORD WINAPI scriptSaves(LPVOID) {
    takeInt(saveToSlot(makeIntBlock(3)));
    return 0;
}

// A deadlocked main thread can't fail an assertion, so after 20 seconds this ends the whole
// process with exit code 3.
DWORD WINAPI watchdog(LPVOID) {
    Sleep(20000);
    fprintf(stderr, "deadlock: the window's thread never got the slot-save lock\n");
    fflush(stderr);
    ExitProcess(3);
}

TEST_F(SaveRace, MenuSaveWaitsForAScriptsQuestion) {
    installFakeEngine();
    SaveFolder folder;
    fake.give(kSlotFirst, integerVariables(5120, 1));
    fake.snapshot = plainSnapshot(1, 1, 1);
    HWND window = makeTestWindow();
    ShowWindow(window, SW_SHOW);
    startupState.mainWindow = window;
    engineState.engineReady = 1;
    // Fills slot 3 first, so that the script's save into it has something to overwrite and asks.
    saveSlot(3, window, SaveOrigin::fromMenu);
    ASSERT_EQ(catalogueState.slotCatalogue.manualSlots[3].inUse, 1);

    BoxWatcher watcher(answersInTurn({IDOK}));
    HANDLE dog = CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr);
    HANDLE script = CreateThread(nullptr, 0, scriptSaves, nullptr, 0, nullptr);
    while (slotSaveState.slotSaveLock == 0) Sleep(1);
    // Starts only once the lock is seen taken, so this save meets the script's.
    saveSlot(4, window, SaveOrigin::fromMenu);
    EXPECT_EQ(WaitForSingleObject(script, 10000), WAIT_OBJECT_0);
    // Left running, the watchdog would end the process during later tests.
    TerminateThread(dog, 0);
    CloseHandle(dog);
    CloseHandle(script);
    // The one box is the script's question; saving into the empty slot 4 asks nothing.
    EXPECT_EQ(watcher.boxes().size(), 1u);
    EXPECT_EQ(catalogueState.slotCatalogue.manualSlots[4].inUse, 1);
    DestroyWindow(window);
}

} // namespace
