// A winmm.dll beside the game is not loaded into it: the game and the save manager import no
// DLL that the system searches for in the program's folder. The marker DLL records every load;
// a program that does import winmm.dll shows first that it would be seen.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/game_test.h"
#include "tests/harness/trace.h"

namespace {

const char kMarkerFile[] = "winmm-loaded.txt";

std::string markerFolder() {
    char value[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("VESK_MARKER_DIR", value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

std::string binFolder() {
    char value[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("VESK_BIN_DIR", value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string(".");
}

bool copyInto(const GameFolder &folder, const std::string &from, const char *file) {
    return CopyFileA((from + "\\" + file).c_str(), (folder.path + "\\" + file).c_str(), FALSE) != 0;
}

GameOptions running(const char *program) {
    GameOptions options;
    options.program = program;
    return options;
}

class DllSearch : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_FALSE(markerFolder().empty()) << "VESK_MARKER_DIR is not set";
        // Wine then takes a winmm.dll of the program's folder before its own, as Windows does
        // for a DLL that is not a known one; the programs started here inherit it.
        char overrides[64] = {};
        GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof overrides);
        ASSERT_STREQ(overrides, "winmm=n,b");
        ASSERT_TRUE(copyInto(folder, markerFolder(), "winmm.dll"));
        ASSERT_TRUE(copyInto(folder, markerFolder(), "winmm_importer.exe"));
        ASSERT_TRUE(copyInto(folder, binFolder(), "vesk-saves.exe"));
        // The marker is seen when a program imports winmm.dll, or this test would prove nothing.
        GameRun importer = runGame(folder, running("winmm_importer.exe"));
        ASSERT_FALSE(importer.timedOut);
        ASSERT_EQ(importer.exitCode, 0u);
        const std::string loads = readGameFile(folder, kMarkerFile);
        ASSERT_NE(loads.find("winmm_importer.exe"), std::string::npos) << "the marker was not loaded: " << loads;
        ASSERT_TRUE(DeleteFileA((folder.path + "\\" + kMarkerFile).c_str()));
    }
};

TEST_F(DllSearch, NeitherTheGameNorTheSaveManagerLoadsAWinmmBesideThem) {
    writeGameFile(folder, "SYSTEM.OXM", "call 0\ncall 2\nwait 5000\n");
    GameRun game = runGame(folder, running("VESK.exe"));
    ASSERT_FALSE(game.timedOut);
    EXPECT_EQ(game.exitCode, 0u);
    EXPECT_EQ(traceCount(game.trace, "OXM_StartScript \"SYSTEM.OXM\""), 1u) << "the game did not start its script";

    GameRun tool = runGame(folder, running("vesk-saves.exe"));
    ASSERT_FALSE(tool.timedOut);
    // Its own answer to a command line without a command, not a loader's status.
    EXPECT_LT(tool.exitCode, 256u);

    EXPECT_FALSE(gameFileExists(folder, kMarkerFile)) << "loaded by: " << readGameFile(folder, kMarkerFile);
}

} // namespace
