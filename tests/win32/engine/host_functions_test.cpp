// The small host functions, called as the engine calls them: from threads of their own.
#include "host/functions/host_functions.h"

#include <gtest/gtest.h>

#include "host/engine/lifecycle.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/window/commands.h"
#include "tests/harness/host_process.h"

namespace {

using RequestQuit = FreshHostProcess;
using DataPresenceQuery = FreshHostProcess;
using IgnoreCall = FreshHostProcess;
using MediaDriveQuery = FreshHostProcess;

// Empties the window's queue as it counts, so a second call sees only what was posted since the
// first. PeekMessage reads the calling thread's queue, so this must run on the thread that created
// the window.
int countExitCommands(HWND window) {
    int count = 0;
    MSG message;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
        // Other messages are removed and dropped uncounted; each request is taken through its
        // lParam and must carry the exit command with an lParam of 1.
        if (message.message == kScriptRequestMessage) {
            PostedRequest request{};
            EXPECT_TRUE(takeScriptRequest(message.lParam, &request));
            EXPECT_EQ(request.command, uint32_t(CMD_EXIT));
            EXPECT_EQ(request.lParam, 1);
            ++count;
        }
    }
    return count;
}

// One caller of six: with 20 requests each, 120 calls compete for a single post, and each must
// return null whether or not it posted.
DWORD WINAPI callRequestQuit(LPVOID) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(requestQuit(makeIntBlock(i)), nullptr);
    return 0;
}

TEST_F(RequestQuit, PostsOneExitUntilTheCloseIsHandled) {
    // The window belongs to the test's thread, which dispatches nothing, so posted requests stay
    // queued until they are counted.
    startupState.mainWindow = CreateWindowExA(0, "STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(startupState.mainWindow, nullptr);
    HANDLE threads[6];
    for (HANDLE &thread : threads) thread = CreateThread(nullptr, 0, callRequestQuit, nullptr, 0, nullptr);
    // Counting before all six threads have ended could miss a post still to come.
    WaitForMultipleObjects(6, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) CloseHandle(thread);
    EXPECT_EQ(countExitCommands(startupState.mainWindow), 1);

    // Once a close has been handled the flag is clear and a new request posts again.
    engineState.quitPosted = 0;
    // A null argument is a valid request too, and posts like the others.
    requestQuit(nullptr);
    EXPECT_EQ(countExitCommands(startupState.mainWindow), 1);
    DestroyWindow(startupState.mainWindow);
}

TEST_F(DataPresenceQuery, AnswersFromTheStartAndOnceForOtherValues) {
    struct Case {
        int32_t wave2, marker;
        HLOCAL argument;
        int32_t answer;
    };
    engineState.wave2Present = 1;
    engineState.markerPresent = 0;
    // Set once for the whole table, while the loop sets the two presence values afresh for each
    // row.
    engineState.firstQueryPending = 1;
    // The order of the rows matters. A 0 or null argument answers wave2, and 1 answers marker. The
    // first other value, 2 in the sixth row, answers 1; the same call in the seventh row answers
    // 0, as do -7 and the empty string after it.
    const Case cases[] = {
        {1, 0, makeIntBlock(0), 1}, {1, 0, nullptr, 1},          {1, 0, makeIntBlock(1), 0},
        {0, 1, makeIntBlock(0), 0}, {0, 1, makeIntBlock(1), 1},  {0, 1, makeIntBlock(2), 1},
        {0, 1, makeIntBlock(2), 0}, {0, 1, makeIntBlock(-7), 0}, {0, 1, makeStringBlock(""), 0},
    };
    for (const Case &c : cases) {
        engineState.wave2Present = c.wave2;
        engineState.markerPresent = c.marker;
        EXPECT_EQ(takeInt(dataPresenceQuery(c.argument)), c.answer);
    }
}

TEST_F(IgnoreCall, ReleasesAndAnswersNothing) {
    // The cast gives the null the same type as the blocks, without which the braced list has no
    // single element type.
    for (HLOCAL argument : {makeIntBlock(3), makeStringBlock("x"), HLOCAL(nullptr)}) {
        EXPECT_EQ(ignoreCall(argument), nullptr);
        if (argument) {
            // LocalSize gives 0 for a handle that is no longer valid, which shows that the call
            // freed its argument. Null has nothing to free and is left out.
            EXPECT_EQ(LocalSize(argument), 0u) << "argument kept";
        }
    }
}

// No drive is set here, so the answer rests on the state the fixture starts with.
TEST_F(MediaDriveQuery, AnswersMinusOneWithoutDrives) {
    EXPECT_EQ(takeInt(mediaDriveQuery(makeIntBlock(9))), -1);
}

} // namespace
