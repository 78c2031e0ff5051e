// The engine's start and teardown around a real main window, with an engine of our own that
// notes what it is asked and in which error mode.
#include "host/engine/lifecycle.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/root/root.h"
#include "host/saves/saves.h"
#include "tests/harness/temp_folder.h"

namespace {

std::vector<std::string> calls;
UINT errorModeAtInitialize;
HWND fakeDisplay;
bool initializeFails;

UINT currentErrorMode() {
    const UINT mode = SetErrorMode(0);
    SetErrorMode(mode);
    return mode;
}

HWND WINAPI fakeInitialize(HWND main, HINSTANCE, int32_t a, int32_t b) {
    calls.push_back("Initialize " + std::to_string(a) + " " + std::to_string(b));
    errorModeAtInitialize = currentErrorMode();
    if (initializeFails) return nullptr;
    fakeDisplay = CreateWindowExA(0, "STATIC", "display", WS_CHILD, 0, 0, 800, 600, main, nullptr, nullptr, nullptr);
    return fakeDisplay;
}
void WINAPI fakeFinalize() { calls.push_back("Finalize"); }
void WINAPI fakeStop() { calls.push_back("StopScript"); }
void WINAPI fakeNothing() {}
void WINAPI fakeStart(const char *name) { calls.push_back(std::string("StartScript ") + name); }
void WINAPI fakeArchive(const char *name) { calls.push_back(std::string("RegisterArchive ") + name); }
void WINAPI fakeText(const char *) {}
void WINAPI fakeWord(uint32_t) {}
void WINAPI fakeSound(uint32_t word) { calls.push_back("ChangeSoundStatus " + std::to_string(word)); }
void WINAPI fakeRegister(HostFunction, int32_t id) { calls.push_back("RegisterFunction " + std::to_string(id)); }
HLOCAL WINAPI fakeGet(int32_t first, int32_t count, int32_t *size, int32_t) {
    calls.push_back("GetExternalVariables " + std::to_string(first) + " " + std::to_string(count));
    *size = 0;
    return nullptr;
}
void WINAPI fakeSet(int32_t, int32_t, HLOCAL, int32_t) {}
HLOCAL WINAPI fakeSnapshot(int32_t *, int32_t *, int32_t) { return nullptr; }
void WINAPI fakeVersion(void *) {}

// The failure's message box is answered here.
DWORD WINAPI answerFailure(LPVOID) {
    for (int i = 0; i < 500; ++i) {
        HWND box = FindWindowA("#32770", "エラー");
        if (box && IsWindowVisible(box)) {
            char text[256] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            EXPECT_STREQ(text, "OXM.DLLの初期化に失敗しました");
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
        engine = EngineBinding{fakeSet,   fakeGet,   fakeSnapshot, fakeNothing, fakeNothing, fakeStop,
                               fakeStart, fakeWord,  fakeSound,    fakeVersion, fakeInitialize, fakeFinalize,
                               fakeText,  fakeWord,  fakeArchive,  fakeRegister};
        calls.clear();
        initializeFails = false;
        resetEngineState(); // not ready, as the entry leaves it
        resetScriptGate();
        resetStartProgress();
        // An empty folder of its own: the start reads and writes its files there.
        folder = makeTempFolder("lifecycle");
        GetCurrentDirectoryA(sizeof previous, previous);
        SetCurrentDirectoryA(folder.c_str());
        strcpy(startupState.scriptName, "SYSTEM.OXM");
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = GameWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VESK lifecycle test";
        RegisterClassA(&windowClass);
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

std::vector<std::string> expectedStart() {
    std::vector<std::string> want = {"Initialize 48 20480"};
    for (int n = 9; n >= 0; --n) want.push_back("RegisterArchive DATA" + std::to_string(n) + ".OXK");
    want.push_back("RegisterArchive DATA.OXK");
    for (int id : {0, 1, 2, 4, 3, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15}) want.push_back("RegisterFunction " + std::to_string(id));
    want.push_back("ChangeSoundStatus " + std::to_string(0x10000007));
    want.push_back("StartScript SYSTEM.OXM");
    return want;
}

TEST_F(Lifecycle, StartsInOrderInTheQuietErrorModeAndRestoresItAtTheEnd) {
    HWND window = create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(errorModeAtInitialize, UINT(SEM_FAILCRITICALERRORS));
    EXPECT_EQ(calls, expectedStart());
    EXPECT_EQ(engineState.engineWindow, fakeDisplay);
    EXPECT_EQ(engineState.engineReady, 1);
    EXPECT_EQ(engineState.firstQueryPending, 1);

    // A restart stops and starts the script with the archives again, the system saves first.
    calls.clear();
    restartScript(-1);
    std::vector<std::string> restart = {"GetExternalVariables 0 256", "StopScript"};
    for (int n = 9; n >= 0; --n) restart.push_back("RegisterArchive DATA" + std::to_string(n) + ".OXK");
    restart.push_back("RegisterArchive DATA.OXK");
    restart.push_back("StartScript SYSTEM.OXM");
    EXPECT_EQ(calls, restart);
    EXPECT_EQ(engineState.engineReady, 1);

    // While the engine is busy a restart does nothing.
    ASSERT_TRUE(claimEngine());
    calls.clear();
    restartScript(3);
    EXPECT_TRUE(calls.empty());
    releaseEngine();

    calls.clear();
    DestroyWindow(window);
    const std::vector<std::string> teardown = {"GetExternalVariables 0 256", "StopScript", "Finalize"};
    EXPECT_EQ(calls, teardown);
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
    const std::vector<std::string> want = {"Initialize 48 20480"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(engineState.engineReady, 0);
    EXPECT_EQ(currentErrorMode(), UINT(SEM_NOGPFAULTERRORBOX));
    const HRESULT again = CoInitialize(nullptr);
    EXPECT_EQ(again, S_FALSE) << "the teardown ended this thread's COM";
    if (SUCCEEDED(again)) CoUninitialize();
    CoUninitialize();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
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
    ChangeDisplaySettingsA(nullptr, 0);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace
