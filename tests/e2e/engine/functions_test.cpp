// Host functions as scripts call them: the argument contract, the presence answers across a
// restart, and the restart itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/game_test.h"
#include "tests/harness/host_log_check.h"
#include "tests/harness/host_trace.h"
#include "tests/harness/trace.h"

namespace {

class Functions : public GameTest {};

// Presses the name dialog's Cancel; answers every other box with OK.
int cancelNameEntry(const BoxSeen &box) {
    if (box.caption == "「Zovanna!」名前入力") {
        SendMessageA(GetDlgItem(box.window, 50201), BM_CLICK, 0, 0);
        return 0;
    }
    return IDOK;
}

TEST_F(Functions, EveryHostFunctionReleasesItsArgument) {
    // Each function with an integer and with a text; arguments that change nothing lasting:
    // 8 asks only for the mode, 9 for the depth in force, 10 a slot out of range, 13 a manual
    // slot without a save, 128 a movie that does not exist and one that is no movie.
    std::string script = "set v300 \"a\"\nset v301 \"b\"\nset v302 \"c\"\n";
    const char *calls[] = {"0 5",
                           "0 \"x\"",
                           "1 5",
                           "1 \"x\"",
                           "3 5",
                           "3 \"x\"",
                           "4 5",
                           "4 \"x\"",
                           "5 5",
                           "5 \"x\"",
                           "6 5",
                           "6 \"x\"",
                           "7 5",
                           "7 \"x\"",
                           "8 2",
                           "8 \"x\"",
                           "9 16",
                           "10 99",
                           "10 \"x\"",
                           "11 3",
                           "11 \"x\"",
                           "12 3",
                           "12 \"x\"",
                           "13 5",
                           "14 0",
                           "14 \"x\"",
                           "15 300",
                           "129 5",
                           "129 \"x\"",
                           "130 5",
                           "130 \"x\"",
                           "128 \"0000,0000,0000,0000,NOSUCH.AVI\"",
                           "128 \"0000,0000,0000,0000,BROKEN.AVI\""};
    for (const char *call : calls) script += std::string("call ") + call + "\n";
    script += "wait 500\ntrace done\ncall 2\nwait 5000\n";
    writeGameFile(folder, "SYSTEM.OXM", script);
    writeGameFile(folder, "BROKEN.AVI", "not a movie\r\n");
    GameOptions options;
    options.answer = cancelNameEntry;
    GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(traceCount(run.trace, "trace done"), 1u);
    EXPECT_EQ(traceCount(run.trace, "call * kept"), 0u);
    for (const std::string &line : traceWhere(run.trace, "call "))
        EXPECT_TRUE(traceMatches(line, "* freed") || traceMatches(line, "* reused") || traceMatches(line, "* noarg"))
            << line;
    EXPECT_EQ(traceCount(run.trace, "call * -> unregistered"), 0u);
    // 32 calls with an argument and the quit without one.
    EXPECT_EQ(traceCount(run.trace, "call *"), sizeof calls / sizeof calls[0] + 1);
    // Neither movie could be shown: the log says why, by its HRESULT (the file's absence, and
    // VFW_E_CANNOT_RENDER).
    const auto events = hostLogEvents(folder);
    EXPECT_TRUE(logHas(events, "movie not rendered: NOSUCH.AVI: HRESULT 0x80070002"));
    EXPECT_TRUE(logHas(events, "movie not rendered: BROKEN.AVI: HRESULT 0x80040218"));
}

TEST_F(Functions, PresenceAnswersHoldAcrossARestart) {
    writeGameFile(folder, "WAVE\\WAVE2.OXK", "archive");
    // Variables outlive a restart of the script: v5000 counts the runs. The system saves are
    // loaded first (there are none), so that each restart writes them.
    writeGameFile(folder, "SYSTEM.OXM",
                  "call 0\nadd v5000 1\n"
                  "call 7 0 -> v1\ncall 7 1 -> v2\ncall 7 2 -> v3\ncall 7 -4 -> v4\ncall 7 -> v6\n"
                  "trace run v5000 presence v1 v2 v3 v4 v6\n"
                  "if v5000 == 2 goto done\n"
                  "call 13 99\nwait 10000\n"
                  "label done\ncall 2\nwait 5000\n");
    GameRun run = runGame(folder);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << "a script's return to the title asks nothing";
    // WAVE2 is there, the marker is not; the first other query answers 1, every later 0,
    // also in the restarted script; a missing argument counts as 0.
    EXPECT_EQ(traceCount(run.trace, "trace run 1 presence 1 0 1 0 1"), 1u);
    EXPECT_EQ(traceCount(run.trace, "trace run 2 presence 1 0 0 0 1"), 1u);

    // The restart: system saves read, the script stopped, the archives again, the script anew,
    // which loads what the restart wrote.
    const std::vector<TraceEntry> restart =
        traceTable({kSystemSavesThenStop,
                    kArchiveRegistrations,
                    {{"OXM_StartScript \"SYSTEM.OXM\""}},
                    {{"OXM_SetExternalVariables 0 256 * 0 -> *"}, {"OXM_SetExternalVariables 256 4096 * 0 -> *"}},
                    kSystemSavesThenStop,
                    {{"OXM_Finalize"}}});
    const auto afterFirstStart = traceFrom(traceWhere(run.trace, "OXM_"), "OXM_StartScript *");
    CHECK_TRACE(std::vector<std::string>(afterFirstStart.begin() + 1, afterFirstStart.end()), restart);
}

} // namespace
