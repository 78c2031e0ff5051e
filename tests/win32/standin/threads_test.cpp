// The script's own thread: stopping it in every state, pausing it, and restarting.
#include "tests/win32/standin/engine_fixture.h"

#include "tests/harness/trace.h"
#include "tests/win32/standin/host_functions.h"

namespace {

// Runs on the thread that owns the main window. That thread handles window messages only while a
// test pumps or the engine waits for the script, so each test controls when a script that sends to
// the window can go on.
class Threads : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(initialize(), nullptr);
        hostMainWindow = mainWindow;
        // Manual reset and unsignalled at first: once set, the event stays set, so a test that
        // starts waiting late still sees it.
        hostInside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The counter is a global shared by the tests of this process, so each test has to start
        // it from zero.
        hostCalls = 0;
        registerTestFunctions();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Closed only after the base teardown, so the handle is still valid for whatever runs
        // during it.
        CloseHandle(hostInside);
    }
    // Handles messages until hostCalls reaches at least count; false after 10 s (scaled).
    bool waitForCalls(LONG count) {
        return pumpUntil([&] { return hostCalls >= count; }, 10000);
    }
};

TEST_F(Threads, StopWhileAHostFunctionSendsToTheWindowThread) {
    startScript("call 7 1 -> v0\ntrace v0\n");
    // The script is now blocked in SendMessage to this thread, which handles nothing until
    // the stop: only the stop's own waiting can let the message through.
    ASSERT_EQ(WaitForSingleObject(hostInside, 10000), WAIT_OBJECT_0);
    // Returns only if the stop handles sent messages while it waits. A plain wait here would
    // deadlock, with the script waiting for this thread and this thread for the script.
    oxm.stopScript();
    EXPECT_EQ(mainWindowAppMessages, 1);
    static const TraceEntry expected[] = {
        {"OXM_StopScript"},
        {"call 7 int 1 -> int 77 freed"},
        {"script stop"},
    };
    // The call completes and delivers its 77 before the stop is logged, but the statement after it
    // does not run.
    CHECK_TRACE(traceFrom(trace(), "OXM_StopScript"), expected);
}

TEST_F(Threads, StopWhileWaitingForAClickOrAKey) {
    static const char *const scripts[] = {"trace waiting\nwaitclick\ntrace after\n",
                                          "trace waiting\nwaitkey -> v0\ntrace after\n"};
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        // Without this the second round could match the "trace waiting" left by the first.
        clearTrace();
        startScript(script);
        waitTrace("trace waiting");
        oxm.stopScript();
        static const TraceEntry expected[] = {{"trace waiting"}, {"OXM_StopScript"}, {"script stop"}};
        // No "trace after" in the list: the stop breaks the wait without letting the script go on
        // to its next statement.
        CHECK_TRACE(traceFrom(trace(), "trace waiting"), expected);
    }
}

TEST_F(Threads, StopOfAnEndedOrNeverStartedScriptReturns) {
    // Nothing has been started yet. The two later stops come after the script ended by itself, so
    // they log their calls but no "script stop".
    oxm.stopScript();
    runScript("trace done\n");
    oxm.stopScript();
    oxm.stopScript();
    static const TraceEntry expected[] = {{"trace done"}, {"script end"}, {"OXM_StopScript"}, {"OXM_StopScript"}};
    CHECK_TRACE(traceFrom(trace(), "trace done"), expected);
}

TEST_F(Threads, StartingAnotherScriptStopsTheRunningOne) {
    startScript("trace first\nwait 600000\n", "A.OXM");
    // Makes sure that the first script is under way before the second start; its long wait keeps
    // it running until then.
    waitTrace("trace first");
    startScript("trace second\n", "B.OXM");
    waitTrace("script end");
    static const TraceEntry expected[] = {
        {"trace first"}, {"OXM_StartScript \"B.OXM\""}, {"script stop"}, {"script start \"B.OXM\" 1"}, {"trace second"},
        {"script end"},
    };
    // The old script's stop comes between the start call and the new script's start, so the two
    // never overlap.
    CHECK_TRACE(traceFrom(trace(), "trace first"), expected);
}

TEST_F(Threads, SuspendHoldsTheScriptBetweenStatementsUntilAsManyResumes) {
    startScript("label top\ncall 8\ngoto top\n");
    ASSERT_TRUE(waitForCalls(20));
    oxm.suspend();
    oxm.suspend();
    pumpFor(50); // the statement under way may still finish
    // Taken after the grace period. With held at 37, the checks below accept 37 or 38 and fail at
    // 39.
    LONG held = hostCalls;
    pumpFor(300);
    EXPECT_LE(hostCalls - held, 1) << "calls went on while suspended";
    oxm.resume();
    pumpFor(300);
    // Still measured from the same held, so the one extra call is allowed once over both periods,
    // not once in each.
    EXPECT_LE(hostCalls - held, 1) << "one resume ended two suspensions";
    oxm.resume();
    // The target is worked out from the present count, so 20 new calls are needed; earlier ones
    // cannot satisfy it.
    EXPECT_TRUE(waitForCalls(hostCalls + 20)) << "the script did not resume";
    // A stop ends a suspended script too.
    oxm.suspend();
    pumpFor(50);
    oxm.stopScript();
    EXPECT_EQ(traceCount(trace(), "script stop"), 1u);
    oxm.resume();
}

TEST_F(Threads, AHostFunctionMaySuspendOrStopTheScriptFromItsThread) {
    startScript("call 10\ntrace after suspend\n");
    waitTrace("call 10 none -> none noarg");
    pumpFor(300);
    // The call itself was completed and logged; the suspension takes hold before the next
    // statement.
    EXPECT_EQ(traceCount(trace(), "trace after suspend"), 0u);
    oxm.resume();
    waitTrace("script end");
    EXPECT_EQ(traceCount(trace(), "trace after suspend"), 1u);

    std::vector<std::string> lines = runScript("call 11\ntrace after stop\n");
    static const TraceEntry expected[] = {{"OXM_StopScript"}, {"call 11 none -> none noarg"}, {"script stop"}};
    // A stop made on the script's own thread cannot wait for that thread to end. The request is
    // logged first, the host call still returns, and only then does the script stop.
    CHECK_TRACE(traceFrom(lines, "OXM_StopScript"), expected);
}

TEST_F(Threads, FinalizeStopsARunningScript) {
    startScript("trace waiting\nwait 600000\n");
    waitTrace("trace waiting");
    oxm.finalize();
    static const TraceEntry expected[] = {{"trace waiting"}, {"OXM_Finalize"}, {"script stop"}};
    CHECK_TRACE(traceFrom(trace(), "trace waiting"), expected);
    // Finalizing also destroys the display window, after which its handle is no longer valid.
    EXPECT_FALSE(IsWindow(display));
}

} // namespace
