// The game on a folder that cannot be written, as on read-only media: it is its own save folder
// (XP). A start and an exit that change nothing write nothing and show nothing; a session that
// changes options and saves fails every write for one reason, and is told so once, in a box
// that says what is not kept from now on. The fixture read_only.sh mounts a read-only view of a
// folder that the test fills through its own path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/engine/command_numbers.h"
#include "tests/harness/game_test.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/trace.h"

namespace {

std::string windowsPath(const char *variable) {
    const char *value = getenv(variable);
    std::string path = value ? value : "";
    for (char &c : path)
        if (c == '/') c = '\\';
    return path;
}

bool canCreate(const std::string &path) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

struct Stamped {
    std::string bytes;
    uint64_t written = 0;
    bool operator==(const Stamped &other) const { return bytes == other.bytes && written == other.written; }
};

std::ostream &operator<<(std::ostream &out, const Stamped &file) {
    return out << file.bytes.size() << " bytes written at " << file.written;
}

// Every box's text, for a failure's message.
std::string texts(const std::vector<BoxSeen> &boxes) {
    std::string all;
    for (const BoxSeen &box : boxes) all += "\n[" + box.text + "]";
    return all;
}

constexpr uint64_t kLongAgo = 126000000000000000ull; // a last-write time in 2000
const char *const kStored[] = {"VESK.ID", "VESKSYS.SAV", "VESKSUB.SAV"};

class ReadOnlyFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        source = windowsPath("VESK_READ_ONLY_SOURCE");
        view = windowsPath("VESK_READ_ONLY");
        if (source.empty() || view.empty()) GTEST_SKIP() << "run through CTest, whose fixture mounts the folder";
        // What is written through the source shows in the view, which takes no file of its own.
        TempFolder probe("read-only-probe");
        const bool mounted = CreateDirectoryA((source + "\\probe").c_str(), nullptr) &&
                             GetFileAttributesA((view + "\\probe").c_str()) != INVALID_FILE_ATTRIBUTES &&
                             !canCreate(view + "\\probe\\written");
        RemoveDirectoryA((source + "\\probe").c_str());
        if (!mounted) GTEST_SKIP() << "no read-only bind mount at VESK_READ_ONLY (needs mount rights)";
        traces = makeTempFolder("read-only-trace");
        writable = makeGameFolderAt(source + "\\game");
        writable.trace = traces + "\\trace.txt";
        readOnly = GameFolder{view + "\\game", writable.trace};
        ASSERT_TRUE(gameFileExists(readOnly, "VESK.exe"));
    }
    void TearDown() override {
        if (!traces.empty()) removeTree(traces);
        if (!writable.path.empty()) removeGameFolder(writable);
    }

    // The settings and both system saves, as a run left them that set the lasting variables,
    // dated back so that a write shows.
    void storeFirst() {
        writeGameFile(writable, "SYSTEM.OXM", "call 0\nset v5 7\nset v300 1007\ncall 2\nwait 5000\n");
        const GameRun run = runGame(writable);
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(run.boxes.empty());
        for (const char *name : kStored) ASSERT_TRUE(setLastWrite(writable.path + "\\" + name, kLongAgo)) << name;
    }
    std::vector<Stamped> stored() const {
        std::vector<Stamped> files;
        for (const char *name : kStored)
            files.push_back({readGameFile(writable, name), lastWrite(writable.path + "\\" + name)});
        return files;
    }
    bool traceShows(const char *pattern) const {
        return waitUntil([&] { return traceCount(readTrace(traceFileOf(readOnly)), pattern) > 0; }, 20000);
    }

    std::string source, view, traces;
    GameFolder writable, readOnly;
};

TEST_F(ReadOnlyFolder, AStartAndAnExitThatChangeNothingShowNothing) {
    storeFirst();
    const std::vector<Stamped> before = stored();
    ASSERT_EQ(before[1].written, kLongAgo);
    writeGameFile(writable, "SYSTEM.OXM", "call 0 -> v10000\ntrace loaded v10000 v5 v300\ncall 2\nwait 5000\n");
    const GameRun run = runGame(readOnly);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << texts(run.boxes);
    EXPECT_EQ(traceCount(run.trace, "trace loaded 0 7 1007"), 1u) << "the saves were read";
    EXPECT_EQ(stored(), before);
}

TEST_F(ReadOnlyFolder, ChangedOptionsAndSavesAreToldOnce) {
    storeFirst();
    const std::vector<Stamped> before = stored();
    writeGameFile(writable, "SYSTEM.OXM",
                  "call 0\n"
                  "trace ready\n"
                  "waitclick\n"
                  "set v4352 150\n"
                  "call 10 3 -> v10000\n"
                  "call 10 -1 -> v10001\n"
                  "trace saved v10000 v10001\n"
                  "waitclick\n"
                  "call 2\n"
                  "wait 5000\n");
    GameOptions options;
    options.whileRunning = [&](HWND main, DWORD) {
        HWND display = engineDisplay(main, 10000);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(traceShows("trace ready"));
        // Two options, then a save of the menu's and two of the script's, each a failed write.
        for (WPARAM command : {WPARAM(CMD_BGM_OFF), WPARAM(CMD_VOICE_2), WPARAM(CMD_SAVE_SLOT + 4)})
            SendMessageA(main, WM_COMMAND, command, 0);
        PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
        PostMessageA(display, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
        ASSERT_TRUE(traceShows("trace saved 0 0"));
        ASSERT_TRUE(waitUntilHandled(readOnly, main));
        PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
        PostMessageA(display, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
    };
    const GameRun run = runGame(readOnly, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u) << texts(run.boxes);
    const BoxSeen &box = run.boxes[0];
    EXPECT_EQ(box.caption, "エラー");
    EXPECT_EQ(box.text.rfind("設定を保存できませんでした。\n" + readOnly.path + "\\VESK.ID\n\n", 0), 0u) << box.text;
    const std::string lasting =
        "\n\nこの状態が続く間、設定とセーブデータは保存されません。このことは今後表示しません。";
    ASSERT_GT(box.text.size(), lasting.size());
    EXPECT_EQ(box.text.substr(box.text.size() - lasting.size()), lasting) << box.text;
    EXPECT_EQ(stored(), before);
    for (const char *slot : {"VESK0003.SAV", "VESK0004.SAV", "VESK1000.SAV", "VESK0003.BMP"})
        EXPECT_FALSE(gameFileExists(writable, slot)) << slot;
}

} // namespace
