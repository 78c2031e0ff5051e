// The stand-in engine loaded into the test process: its 16 operations, a real top-level
// window as the main window, a temporary current folder with the trace, and host functions
// of the test's own.
#pragma once
#include <windows.h>

#include "tests/harness/files.h"
#include "tests/harness/time_scale.h"
#include "tests/harness/wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/engine/oxm_api.h"
#include "tests/harness/blocks.h"

struct Oxm {
    HMODULE module;
    OxmSetExternalVariables setExternalVariables;
    OxmGetExternalVariables getExternalVariables;
    OxmGetScreenSnapshot getScreenSnapshot;
    OxmNoArgument suspend, resume, stopScript;
    OxmText startScript;
    OxmWord changeDisplayStatus, changeSoundStatus;
    OxmGetDLLVersion getDLLVersion;
    OxmInitialize initialize;
    OxmNoArgument finalize;
    OxmText setSearchPath;
    OxmWord setCdromDrive;
    OxmText registerArchive;
    OxmRegisterFunction registerFunction;
};
extern Oxm oxm;

// The build's bin folder (VESK_BIN_DIR), with backslashes.
std::string binFolder();
// Loads bin\OXM.DLL once and binds the operations; false when any is missing.
bool loadEngine();

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Initialises the engine on the main window; the display window or null.
    HWND initialize();
    std::vector<std::string> trace() const;
    // Waits, handling messages, until a trace line matches pattern; the trace then.
    std::vector<std::string> waitTrace(const char *pattern, DWORD timeoutMs = 10000);
    // Waits, handling messages, for a script end, stop or error line; the trace then.
    std::vector<std::string> waitScriptEnd(DWORD timeoutMs = 10000);
    // Writes the script as T.OXM (trace cleared), starts it and waits until it ends; the trace.
    std::vector<std::string> runScript(const std::string &source);
    void startScript(const std::string &source, const char *name = "T.OXM");
    Bytes variables(int32_t first, int32_t count);
    void clearTrace();

    std::string folder;    // the current folder during the test
    std::string tracePath; // OXM_TRACE
    HWND mainWindow = nullptr;
    HWND display = nullptr;
};

// Messages the main window received, for the threading tests.
extern volatile LONG mainWindowAppMessages;
