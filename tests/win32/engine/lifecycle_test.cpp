// The engine's start and teardown around a real main window, with an engine of our own that
// notes what it is asked and in which error mode.
#include "host/engine/lifecycle.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/value_blocks.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/functions/movie.h"
#include "host/root/root.h"
#include "host/saves/saves.h"
#include "tests/harness/test_window.h"
#include "tests/harness/engine_recorder.h"
#include "tests/harness/game.h"
#include "tests/harness/host_process.h"
#include "tests/harness/scope_exit.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/trace.h"
#include "tests/harness/wide_text.h"

namespace {

UINT errorModeAtInitialize;
HWND fakeDisplay;
bool initializeFails;

UINT currentErrorMode() {
    const UINT mode = SetErrorMode(0);
    SetErrorMode(mode);
    return mode;
}

HWND WINAPI fakeInitialize(HWND main, HINSTANCE, int32_t a, int32_t b) {
    recordEngineCall("OXM_Initialize %d %d", int(a), int(b));
    errorModeAtInitialize = currentErrorMode();
    if (initializeFails) return nullptr;
    fakeDisplay = CreateWindowExA(0, "STATIC", "display", WS_CHILD, 0, 0, 800, 600, main, nullptr, nullptr, nullptr);
    return fakeDisplay;
}

// The failure's message box is answered here.
DWORD WINAPI answerFailure(LPVOID) {
    for (int i = 0; i < 500; ++i) {
        // Read as the player sees it, in Unicode, whatever the system's code page.
        HWND box = FindWindowW(L"#32770", wideOf("エラー").c_str());
        if (box && IsWindowVisible(box)) {
            wchar_t text[256] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 256);
            EXPECT_EQ(cp932Of(text), "OXM.DLLの初期化に失敗しました");
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return 1;
        }
        Sleep(20);
    }
    return 0;
}

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess(); // the engine not ready, as the entry leaves it
        engine = recordingEngine();
        engine.initialize = fakeInitialize;
        initializeFails = false;
        // An empty folder of its own: the start reads and writes its files there.
        folder = makeTempFolder("lifecycle");
        GetCurrentDirectoryA(sizeof previous, previous);
        SetCurrentDirectoryA(folder.c_str());
        strcpy(startupState.scriptName, "SYSTEM.OXM");
        registerTestClass("VESK lifecycle test", GameWindowProc);
        SetErrorMode(SEM_NOGPFAULTERRORBOX);
    }
    void TearDown() override {
        SetCurrentDirectoryA(previous);
        removeTree(folder);
    }
    HWND create() {
        return CreateWindowExA(0, "VESK lifecycle test", "Zovanna!", WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    std::string folder;
    char previous[MAX_PATH];
};

// The start: the engine initialised, the archives and the host functions (the movie module's too)
// registered, the sound status told, the system script started.
const TraceEntry kStart[] = {
    {"OXM_Initialize 48 20480"},
    {"OXM_RegisterArchive \"DATA9.OXK\""},
    {"OXM_RegisterArchive \"DATA?.OXK\"", TRACE_REPEAT},
    {"OXM_RegisterArchive \"DATA.OXK\""},
    {"OXM_RegisterFunction 0"},
    {"OXM_RegisterFunction 1"},
    {"OXM_RegisterFunction 2"},
    {"OXM_RegisterFunction 4"},
    {"OXM_RegisterFunction 3"},
    {"OXM_RegisterFunction 5"},
    {"OXM_RegisterFunction 7"},
    {"OXM_RegisterFunction 6"},
    {"OXM_RegisterFunction 8"},
    {"OXM_RegisterFunction 9"},
    {"OXM_RegisterFunction 10"},
    {"OXM_RegisterFunction 11"},
    {"OXM_RegisterFunction 12"},
    {"OXM_RegisterFunction 13"},
    {"OXM_RegisterFunction 14"},
    {"OXM_RegisterFunction 15"},
    {"OXM_RegisterFunction 128"},
    {"OXM_RegisterFunction 129"},
    {"OXM_RegisterFunction 130"},
    {"OXM_ChangeSoundStatus 0x10000007"},
    {"OXM_StartScript \"SYSTEM.OXM\""},
};

TEST_F(Lifecycle, StartsInOrderInTheQuietErrorModeAndRestoresItAtTheEnd) {
    HWND window = create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(errorModeAtInitialize, UINT(SEM_FAILCRITICALERRORS));
    CHECK_TRACE(recordedEngineCalls(), kStart);
    EXPECT_EQ(traceCount(recordedEngineCalls(), "OXM_RegisterArchive *"), 11u);
    EXPECT_EQ(engineState.engineWindow, fakeDisplay);
    EXPECT_EQ(engineState.engineReady, 1);
    EXPECT_EQ(engineState.firstQueryPending, 1);
    EXPECT_EQ(startProgress.reached, StartStep::scriptStarted);

    // A restart stops and starts the script with the archives again; before the script has
    // loaded the system saves, they are left alone.
    clearRecordedEngineCalls();
    restartScript(-1);
    const TraceEntry restartUnloaded[] = {
        {"OXM_StopScript"},
        {"OXM_RegisterArchive \"DATA9.OXK\""},
        {"OXM_RegisterArchive \"DATA?.OXK\"", TRACE_REPEAT},
        {"OXM_RegisterArchive \"DATA.OXK\""},
        {"OXM_StartScript \"SYSTEM.OXM\""},
    };
    CHECK_TRACE(recordedEngineCalls(), restartUnloaded);

    // Once a load found them (none here), the system saves come first.
    EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedNothing);
    clearRecordedEngineCalls();
    restartScript(-1);
    // The engine gives no system variables here, which ends the system saves' chain at once.
    const TraceEntry restart[] = {
        {"OXM_GetExternalVariables 0 256 0"},  {"OXM_StopScript"},
        {"OXM_RegisterArchive \"DATA9.OXK\""}, {"OXM_RegisterArchive \"DATA?.OXK\"", TRACE_REPEAT},
        {"OXM_RegisterArchive \"DATA.OXK\""},  {"OXM_StartScript \"SYSTEM.OXM\""},
    };
    CHECK_TRACE(recordedEngineCalls(), restart);
    EXPECT_EQ(engineState.engineReady, 1);

    // While the engine is busy a restart does nothing.
    ASSERT_TRUE(claimEngine());
    clearRecordedEngineCalls();
    restartScript(3);
    EXPECT_TRUE(recordedEngineCalls().empty());
    releaseEngine();

    clearRecordedEngineCalls();
    DestroyWindow(window);
    const TraceEntry teardown[] = {{"OXM_GetExternalVariables 0 256 0"}, {"OXM_StopScript"}, {"OXM_Finalize"}};
    CHECK_TRACE(recordedEngineCalls(), teardown);
    EXPECT_EQ(currentErrorMode(), UINT(SEM_NOGPFAULTERRORBOX));
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
}

TEST_F(Lifecycle, AFailedInitializeRegistersNothingAndStillTearsDown) {
    initializeFails = true;
    // COM in use on this thread before: the teardown of a start that never started the movie
    // module must not end it.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    HANDLE watcher = CreateThread(nullptr, 0, answerFailure, nullptr, 0, nullptr);
    HWND window = create();
    EXPECT_EQ(window, nullptr);
    WaitForSingleObject(watcher, 15000);
    DWORD answered = 0;
    GetExitCodeThread(watcher, &answered);
    CloseHandle(watcher);
    EXPECT_EQ(answered, 1u) << "no message box";
    // Nothing but the initialise to undo: no system saves, no stop, no finalize.
    const TraceEntry want[] = {{"OXM_Initialize 48 20480"}};
    CHECK_TRACE(recordedEngineCalls(), want);
    EXPECT_EQ(startProgress.reached, StartStep::catalogueScanned);
    EXPECT_EQ(engineState.engineReady, 0);
    EXPECT_EQ(currentErrorMode(), UINT(SEM_NOGPFAULTERRORBOX));
    const HRESULT again = CoInitialize(nullptr);
    EXPECT_EQ(again, S_FALSE) << "the teardown ended this thread's COM";
    if (SUCCEEDED(again)) CoUninitialize();
    CoUninitialize();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}
}

// Every command comes in by the dispatcher: the movie module's two, read by their low word,
// reach the module (held there while one of its commands runs); no other command reaches it.
TEST_F(Lifecycle, TheMovieCommandsReachTheMovieModule) {
    HWND window = create();
    ASSERT_NE(window, nullptr);
    movieState.commandRunning = true;
    const ScopeExit end([window] {
        HeldMovieCommand dropped;
        while (queuePopFront(movieState.heldCommands, &dropped)) {}
        movieState.commandRunning = false;
        DestroyWindow(window);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}
    });
    for (WPARAM other : {WPARAM(CMD_MOVIE_EVENT), WPARAM(0x10000 | CMD_VERSION), WPARAM(0)})
        SendMessageA(window, WM_COMMAND, other, 0);
    EXPECT_EQ(movieState.heldCommands.count, 0u);
    SendMessageA(window, WM_COMMAND, WPARAM(CMD_MOVIE_STOP), 0);
    ASSERT_EQ(movieState.heldCommands.count, 1u);
    EXPECT_EQ(queueAt(movieState.heldCommands, 0).command, CMD_MOVIE_STOP);
    // The later of two commands from outside takes the earlier's place: it decides what shows.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(CMD_MOVIE_PLAY, 1), 0);
    MSG message;
    while (PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageA(&message);
    ASSERT_EQ(movieState.heldCommands.count, 1u);
    EXPECT_EQ(queueAt(movieState.heldCommands, 0).command, CMD_MOVIE_PLAY);
}

// In Wine's virtual desktop, where the mode can change: a start that failed before full
// screen was entered leaves the display alone, whatever the settings ask for.
TEST_F(Lifecycle, DesktopAFailedStartNeverRestoresADisplayItDidNotChange) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    // The desktop's mode comes back even when an assertion below ends the test.
    const ScopeExit restoreMode([] {
        restoreDesktopMode();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}
    });
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    // Full screen stored in the settings (40031, 40010, 40020, 16).
    const int32_t settings[4] = {40031, 40010, 40020, 16};
    HANDLE file = CreateFileA("VESK.ID", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, settings, sizeof settings, &written, nullptr);
    CloseHandle(file);
    initializeFails = true;
    HANDLE watcher = CreateThread(nullptr, 0, answerFailure, nullptr, 0, nullptr);
    EXPECT_EQ(create(), nullptr);
    WaitForSingleObject(watcher, 15000);
    CloseHandle(watcher);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800) << "the teardown restored the desktop's mode";
    // The fixtures' guard sees the changed mode, and puts the registry's back once.
    EXPECT_TRUE(restoreDesktopMode());
    EXPECT_FALSE(restoreDesktopMode());
    EXPECT_NE(GetSystemMetrics(SM_CXSCREEN), 800);
}

} // namespace
