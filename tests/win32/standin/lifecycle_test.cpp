// The engine's operations, its display window, its start that can fail, and the script's thread.
#include "tests/win32/standin/engine_fixture.h"

#include <cstring>

#include "tests/harness/trace.h"

namespace {

// Uses TEST and not the fixture, since looking up names needs neither a window nor a started
// engine. The two names with @8 are the forms that stdcall decoration gives a function with 8
// bytes of arguments; they must not be exported.
TEST(Exports, AllSixteenUnderPlainNamesOnly) {
    ASSERT_TRUE(loadEngine());
    static const char *const names[] = {
        "OXM_SetExternalVariables",
        "OXM_GetExternalVariables",
        "OXM_GetScreenSnapshot",
        "OXM_Suspend",
        "OXM_Resume",
        "OXM_StopScript",
        "OXM_StartScript",
        "OXM_ChangeDisplayStatus",
        "OXM_ChangeSoundStatus",
        "OXM_GetDLLVersion",
        "OXM_Initialize",
        "OXM_Finalize",
        "OXM_SetSearchPath",
        "OXM_SetCdromDrive",
        "OXM_RegisterArchive",
        "OXM_RegisterFunction",
    };
    for (const char *name : names) EXPECT_NE(GetProcAddress(oxm.module, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(oxm.module, "OXM_RegisterFunction@8"), nullptr);
    EXPECT_EQ(GetProcAddress(oxm.module, "_OXM_RegisterFunction@8"), nullptr);
}

using Lifecycle = EngineTest;

TEST_F(Lifecycle, InitializeMakesAVisibleChildDisplayAtTheClientOrigin) {
    ASSERT_NE(initialize(), nullptr);
    EXPECT_TRUE(IsWindow(display));
    EXPECT_EQ(GetParent(display), mainWindow);
    EXPECT_TRUE(GetWindowLongA(display, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(display));
    RECT rect;
    GetWindowRect(display, &rect);
    // Treats the RECT as two points, top-left and bottom-right, and turns both from screen into
    // client coordinates of the main window. The expected 0, 0, 800, 600 then holds wherever the
    // window stands.
    MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT *>(&rect), 2);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);

    // A second start without a finalize is refused; the first display stays.
    EXPECT_EQ(oxm.initialize(mainWindow, GetModuleHandleA(nullptr), 48, 20480), nullptr);
    // display still holds the first window because the refused start went straight to
    // oxm.initialize; the fixture's initialize() would have overwritten it with null.
    EXPECT_TRUE(IsWindow(display));
    oxm.finalize();
    EXPECT_FALSE(IsWindow(display));

    static const TraceEntry expected[] = {
        {"OXM_Initialize 0x* 0x* 48 20480 -> 0x*"},
        {"OXM_Initialize 0x* 0x* 48 20480 -> null"},
        {"OXM_Finalize"},
    };
    CHECK_TRACE(traceWhere(trace(), "OXM_"), expected);
    char line[128];
    // The patterns above accept any handle, so the first line is compared once more in full.
    // Handles are traced as eight upper-case hex digits: 0x1A2B would appear as 0x00001A2B.
    snprintf(line, sizeof line, "OXM_Initialize 0x%08X 0x%08X 48 20480 -> 0x%08X", unsigned(uintptr_t(mainWindow)),
             unsigned(uintptr_t(GetModuleHandleA(nullptr))), unsigned(uintptr_t(display)));
    EXPECT_EQ(trace().at(0), line);
}

TEST_F(Lifecycle, FailedInitializeLeavesEveryOtherOperationHarmless) {
    // An empty file is enough: its presence in the current folder makes the start fail, and
    // deleting it at the end lets the next start succeed.
    ASSERT_TRUE(writeFileBytes(folder + "\\OXMFAIL.TXT", ""));
    ASSERT_EQ(initialize(), nullptr);
    ASSERT_TRUE(writeFileBytes(folder + "\\T.OXM", "trace never\n"));
    oxm.startScript("T.OXM");
    // Set to something other than 0, so that the 0 expected below can only have been written by
    // the engine, even though the call returns null.
    int32_t size = 5;
    EXPECT_EQ(oxm.getExternalVariables(0, 256, &size, 0), nullptr);
    EXPECT_EQ(size, 0);
    HLOCAL block = blockOf({1, 5, 0, 0, 0});
    oxm.setExternalVariables(0, 1, block, 0);
    // LocalFree returns null on success and the handle on failure. Null here means the block was
    // still valid after the call, so it remained the caller's to free.
    EXPECT_EQ(LocalFree(block), nullptr) << "the host's block was released by the engine";
    int32_t record[4] = {-16, 0, 0, 0};
    EXPECT_EQ(oxm.getScreenSnapshot(record, &size, 0), nullptr);
    oxm.suspend();
    oxm.resume();
    oxm.stopScript();
    oxm.finalize();
    // A second finalize in a row must be accepted and traced like the first.
    oxm.finalize();

    static const TraceEntry expected[] = {
        {"OXM_Initialize 0x* 0x* 48 20480 -> null"},
        {"OXM_StartScript \"T.OXM\""},
        {"script error 0: engine not initialised"},
        {"OXM_GetExternalVariables 0 256 0 -> null"},
        {"OXM_SetExternalVariables 0 1 5 0 -> 0"},
        {"OXM_GetScreenSnapshot -16 0 0 0 0 -> null"},
        {"OXM_Suspend"},
        {"OXM_Resume"},
        {"OXM_StopScript"},
        {"OXM_Finalize"},
        {"OXM_Finalize"},
    };
    CHECK_TRACE(trace(), expected);

    // Without the file the next start succeeds.
    DeleteFileA("OXMFAIL.TXT");
    EXPECT_NE(initialize(), nullptr);
}

TEST_F(Lifecycle, PlainOperationsAreTracedWithTheirArguments) {
    ASSERT_NE(initialize(), nullptr);
    oxm.setSearchPath("E:\\DATA\\");
    // The drive letter goes over as a number and is traced in decimal, 'E' being 69, while the two
    // status words below are traced as eight hex digits.
    oxm.setCdromDrive('E');
    oxm.registerArchive("DATA9.OXK");
    oxm.changeSoundStatus(0x10000003);
    oxm.changeDisplayStatus(0x2000);
    uint8_t record[128];
    // Fills the record with a value that is not expected anywhere in it. The zero in byte 127 then
    // shows that the engine wrote the record to its end and did not stop after the text.
    memset(record, 0xCC, sizeof record);
    oxm.getDLLVersion(record);
    uint32_t numbers[4];
    // Four 32-bit numbers take up bytes 0 to 15, so the text starts at 16. Copying them out avoids
    // reading a byte array through a pointer to another type.
    memcpy(numbers, record, sizeof numbers);
    EXPECT_EQ(numbers[0], 1u);
    EXPECT_EQ(numbers[1], 0u);
    EXPECT_EQ(numbers[2], 0u);
    EXPECT_EQ(numbers[3], 1u);
    EXPECT_STREQ(reinterpret_cast<const char *>(record + 16), "VESK stand-in engine");
    EXPECT_EQ(record[127], 0);

    static const TraceEntry expected[] = {
        {"OXM_Initialize *"},
        {"OXM_SetSearchPath \"E:\\DATA\\\""},
        {"OXM_SetCdromDrive 69"},
        {"OXM_RegisterArchive \"DATA9.OXK\""},
        {"OXM_ChangeSoundStatus 0x10000003"},
        {"OXM_ChangeDisplayStatus 0x00002000"},
        {"OXM_GetDLLVersion -> 1 0 0 1 \"VESK stand-in engine\""},
    };
    CHECK_TRACE(trace(), expected);
}

TEST_F(Lifecycle, StartReturnsWhileTheScriptWaitsAndStopEndsTheWait) {
    ASSERT_NE(initialize(), nullptr);
    // The wait is 10 minutes, far beyond the 10 seconds that the fixture's waits allow by default,
    // so the script can end in time only by being stopped. startScript() does not clear the trace,
    // which is why OXM_Initialize is still its first line.
    startScript("trace waiting\nwait 600000\ntrace after\n");
    waitTrace("trace waiting");
    // The trace is read straight after this call with no wait between, so "script stop" must
    // already be written when stopScript returns. The missing "trace after" shows that the script
    // did not run on.
    oxm.stopScript();
    static const TraceEntry expected[] = {
        {"OXM_Initialize *"},         {"OXM_StartScript \"T.OXM\""},
        {"script start \"T.OXM\" 3"}, {"trace waiting"},
        {"OXM_StopScript"},           {"script stop"},
    };
    CHECK_TRACE(trace(), expected);
}

} // namespace
