/*
 * Loads the engine DLL into the test process and gives each test its own surroundings: a temporary
 * current folder, a trace file and a main window. SetUp prepares these but does not start the
 * engine; a test does that through initialize(), and TearDown finalizes it. Scripts are files in
 * the current folder, started by name. Their progress is seen only through the trace file, which
 * the wait methods read again and again while handling window messages. All tests share the global
 * oxm, which holds the module and its bound functions.
 */
#include "tests/win32/standin/engine_fixture.h"

#include <cstdio>
#include <cstring>

#include "tests/harness/test_window.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/trace.h"

Oxm oxm;
volatile LONG mainWindowAppMessages;

namespace {
// Kept so that TearDown can leave the temporary folder again; Windows does not remove a folder
// that is a process's current one.
std::string previousFolder;

// The pointer type is deduced from the entry, so the right signature comes from the Oxm member. A
// name that is not exported leaves the entry null and gives false.
template <typename T> bool bindOne(const char *name, T &entry) {
    entry = reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(oxm.module, name)));
    return entry != nullptr;
}

LRESULT CALLBACK TestMainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        InterlockedIncrement(&mainWindowAppMessages);
        // DefWindowProcA would answer 0, so 77 shows a sender that this procedure handled the
        // message.
        return 77;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

std::string binFolder() {
    char value[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("VESK_BIN_DIR", value, sizeof value);
    // The function returns the length without the terminator, 0 when the variable is not set, and
    // the needed size when the buffer is too small. The last two fall back to the current folder.
    std::string path = n > 0 && n < sizeof value ? value : ".";
    for (char &c : path)
        if (c == '/') c = '\\';
    return path;
}

bool loadEngine() {
    if (oxm.module) return true;
    oxm.module = LoadLibraryA((binFolder() + "\\OXM.DLL").c_str());
    if (!oxm.module) return false;
    return bindOne("OXM_SetExternalVariables", oxm.setExternalVariables) &&
           bindOne("OXM_GetExternalVariables", oxm.getExternalVariables) &&
           bindOne("OXM_GetScreenSnapshot", oxm.getScreenSnapshot) && bindOne("OXM_Suspend", oxm.suspend) &&
           bindOne("OXM_Resume", oxm.resume) && bindOne("OXM_StopScript", oxm.stopScript) &&
           bindOne("OXM_StartScript", oxm.startScript) && bindOne("OXM_ChangeDisplayStatus", oxm.changeDisplayStatus) &&
           bindOne("OXM_ChangeSoundStatus", oxm.changeSoundStatus) && bindOne("OXM_GetDLLVersion", oxm.getDLLVersion) &&
           bindOne("OXM_Initialize", oxm.initialize) && bindOne("OXM_Finalize", oxm.finalize) &&
           bindOne("OXM_SetSearchPath", oxm.setSearchPath) && bindOne("OXM_SetCdromDrive", oxm.setCdromDrive) &&
           bindOne("OXM_RegisterArchive", oxm.registerArchive) && bindOne("OXM_RegisterFunction", oxm.registerFunction);
}

void EngineTest::SetUp() {
    ASSERT_TRUE(loadEngine()) << "OXM.DLL from " << binFolder();
    folder = makeTempFolder("oxmtest");
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    previousFolder = current;
    SetCurrentDirectoryA(folder.c_str());
    tracePath = folder + "\\trace.txt";
    SetEnvironmentVariableA("OXM_TRACE", tracePath.c_str());

    registerTestClass("OxmTestMain", TestMainWindowProc);
    RECT frame = {0, 0, 800, 600};
    // Grows the rectangle by the borders and caption so that the client area, not the window, is
    // 800 x 600. Left and top become negative, hence the differences below.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    mainWindow = CreateWindowExA(0, "OxmTestMain", "engine test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(mainWindow, nullptr);
    mainWindowAppMessages = 0;
}

void EngineTest::TearDown() {
    // Finalize comes before DestroyWindow because the display is a child of the main window: the
    // engine takes down its own window while the parent still exists.
    if (oxm.module) oxm.finalize();
    if (mainWindow) DestroyWindow(mainWindow);
    mainWindow = nullptr;
    pumpFor(0);
    SetEnvironmentVariableA("OXM_TRACE", nullptr);
    SetCurrentDirectoryA(previousFolder.c_str());
    removeTree(folder);
}

HWND EngineTest::initialize() {
    display = oxm.initialize(mainWindow, GetModuleHandleA(nullptr), 48, 20480);
    return display;
}

std::vector<std::string> EngineTest::trace() const {
    return readTrace(tracePath);
}

void EngineTest::clearTrace() {
    DeleteFileA(tracePath.c_str());
}

// The whole trace is searched each time, so a matching line that was already there ends the wait
// at once. A timeout adds a failure but does not stop the test; the caller gets the lines read
// last.
std::vector<std::string> EngineTest::waitTrace(const char *pattern, DWORD timeoutMs) {
    std::vector<std::string> lines;
    const bool seen = pumpUntil(
        [&] {
            lines = trace();
            return traceCount(lines, pattern) > 0;
        },
        timeoutMs);
    if (!seen) ADD_FAILURE() << "no trace line \"" << pattern << "\" within " << scaledMs(timeoutMs) << " ms";
    return lines;
}

std::vector<std::string> EngineTest::waitScriptEnd(DWORD timeoutMs) {
    std::vector<std::string> lines;
    const bool ended = pumpUntil(
        [&] {
            lines = trace();
            // Strict mode ends the lines with the run number.
            return traceCount(lines, "script end") + traceCount(lines, "script stop") +
                       traceCount(lines, "script end run *") + traceCount(lines, "script stop run *") +
                       traceCount(lines, "script error *") >
                   0;
        },
        timeoutMs);
    if (!ended) ADD_FAILURE() << "the script did not end within " << scaledMs(timeoutMs) << " ms";
    return lines;
}

void EngineTest::startScript(const std::string &source, const char *name) {
    ASSERT_TRUE(writeFileBytes(folder + "\\" + name, source));
    oxm.startScript(name);
}

std::vector<std::string> EngineTest::runScript(const std::string &source) {
    // Without this, the end line of an earlier script would satisfy waitScriptEnd() before the new
    // script had finished.
    clearTrace();
    startScript(source);
    return waitScriptEnd();
}

Bytes EngineTest::variables(int32_t first, int32_t count) {
    // Starts at -1, which no block size can equal, so the comparison below fails unless the engine
    // wrote the size.
    int32_t size = -1;
    HLOCAL block = oxm.getExternalVariables(first, count, &size, 0);
    if (!block) return {};
    Bytes bytes = blockBytes(block);
    EXPECT_EQ(size_t(size), bytes.size());
    LocalFree(block);
    return bytes;
}
