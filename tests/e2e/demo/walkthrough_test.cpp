// The demo game played through by itself: every step it shows, checked, with screenshots when
// VESK_SCREENSHOTS names a folder. scripts/run uses it where there is no display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/engine/command_numbers.h"
#include "tests/harness/game.h"
#include "tests/harness/trace.h"

namespace {

std::string env(const char *name) {
    const char *value = getenv(name);
    return value ? value : "";
}

// Prints a step for the person watching, in UTF-8 (the texts here are Shift-JIS).
void say(const std::string &what) {
    std::wstring wide(what.size() + 1, L'\0');
    wide.resize(MultiByteToWideChar(932, 0, what.c_str(), -1, wide.data(), int(wide.size())));
    std::string text(wide.size() * 3 + 1, '\0');
    text.resize(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), int(text.size()), nullptr, nullptr));
    printf("demo: %s\n", text.c_str());
    fflush(stdout);
}

// The demo's game folder copied into a temporary one, so that its saves start empty.
GameFolder copyOfTheDemo() {
    GameFolder folder = makeGameFolder("demo");
    const std::string source = env("VESK_GAME_DIR");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((source + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::string name = found.cFileName;
            if (name.find(".SAV") != std::string::npos || name == "VESK.ID" || name == "trace.txt") continue;
            CopyFileA((source + "\\" + name).c_str(), (folder.path + "\\" + name).c_str(), FALSE);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return folder;
}

// With VESK_KEEP_SAVES naming a folder, the files that the run wrote into the game folder (its
// saves, thumbnails and settings) are copied there before the folder goes, so that the release
// can check them with the save manager it ships.
void keepTheSaves(const GameFolder &folder) {
    const std::string keep = env("VESK_KEEP_SAVES");
    if (keep.empty()) return;
    const std::string source = env("VESK_GAME_DIR");
    CreateDirectoryA(keep.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder.path + "\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << folder.path;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string name = found.cFileName;
        if (name == "trace.txt" || GetFileAttributesA((source + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        EXPECT_TRUE(CopyFileA((folder.path + "\\" + name).c_str(), (keep + "\\" + name).c_str(), FALSE))
            << name << " not kept in " << keep;
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Writes what the screen shows inside rect as a 24-bit BMP named NAME.bmp.
void screenshot(const char *name, RECT rect) {
    const std::string folder = env("VESK_SCREENSHOTS");
    if (!folder.empty()) saveScreenshot(folder + "\\" + name + ".bmp", rect);
}

RECT screenRectOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

// The colour at a point of the display, in its client coordinates.
COLORREF displayPixel(HWND display, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(display, &p);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

bool closeTo(COLORREF a, int r, int g, int b, int slack) {
    return abs(GetRValue(a) - r) <= slack && abs(GetGValue(a) - g) <= slack && abs(GetBValue(a) - b) <= slack;
}

struct Walk {
    std::string trace;
    HWND main = nullptr;
    HWND display = nullptr;

    bool waitFor(const char *pattern, size_t count = 1, unsigned timeoutMs = 30000) {
        if (waitUntil([&] { return traceCount(readTrace(trace), pattern) >= count; }, timeoutMs)) return true;
        ADD_FAILURE() << "the trace never showed " << pattern;
        return false;
    }
    void click() {
        PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
        PostMessageA(display, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
    }
    void command(WPARAM id, LPARAM lParam = 0) { PostMessageA(main, WM_COMMAND, id, lParam); }
};

bool waitForFile(const GameFolder &folder, const char *name, unsigned timeoutMs = 20000) {
    return waitUntil([&] { return gameFileExists(folder, name); }, timeoutMs);
}

// The player's answers: names typed into the dialog, OK everywhere else.
int player(const BoxSeen &box) {
    if (box.caption == "「Zovanna!」名前入力") {
        SetDlgItemTextA(box.window, 50101, "アキ");
        SetDlgItemTextA(box.window, 50102, "ハル");
        SetDlgItemTextA(box.window, 50103, "ナツ");
        SendMessageA(GetDlgItem(box.window, 50200), BM_CLICK, 0, 0);
        return 0;
    }
    return IDOK;
}

TEST(Demo, PlaysThroughEveryStep) {
    ASSERT_FALSE(env("VESK_GAME_DIR").empty()) << "VESK_GAME_DIR names the demo's game folder";
    GameFolder folder = copyOfTheDemo();
    ASSERT_TRUE(gameFileExists(folder, "SYSTEM.OXM") && gameFileExists(folder, "MOVIE.AVI"));
    Walk walk;
    walk.trace = folder.path + "\\trace.txt";
    const int desktopWidth = GetSystemMetrics(SM_CXSCREEN);

    GameOptions options;
    options.answer = player;
    options.timeoutMs = 180000;
    options.whileRunning = [&](HWND main, DWORD) {
        walk.main = main;
        walk.display = engineDisplay(main, 5000);
        ASSERT_NE(walk.display, nullptr);

        ASSERT_TRUE(walk.waitFor("trace step title *"));
        say("title screen: the title picture and text; a click begins");
        EXPECT_TRUE(waitUntil([&] { return closeTo(displayPixel(walk.display, 620, 130), 240, 230, 170, 12); }))
            << "no moon on the title";
        screenshot("title", screenRectOf(main));

        walk.click();
        ASSERT_TRUE(walk.waitFor("trace step named *"));
        ASSERT_TRUE(waitUntilHandled(folder, main)); // the dialog gone, its close handled
        say("the hero is named in the name-entry dialog: アキ ハル ナツ");
        EXPECT_EQ(traceCount(readTrace(walk.trace), "trace step named アキ ハル ナツ"), 1u);
        screenshot("named", screenRectOf(main));

        walk.click();
        ASSERT_TRUE(walk.waitFor("trace step music *"));
        const auto music = traceFrom(readTrace(walk.trace), "trace step music *");
        say(("music decoded through oxvorbis.dll: " + music[0].substr(strlen("trace step music "))).c_str());
        EXPECT_FALSE(traceMatches(music[0], "trace step music -1 *")) << "the music did not decode";
        EXPECT_TRUE(traceMatches(music[0], "trace step music * 8")) << "the tune lasts 8 seconds";

        walk.click();
        ASSERT_TRUE(walk.waitFor("trace step movie"));
        say("a movie plays over the display");
        // The clip's background: red 30, green 40 + row, blue 120 + column / 2, scaled 2.5 times.
        EXPECT_TRUE(waitUntil([&] {
            return closeTo(displayPixel(walk.display, 200 + 2 * 150 + 75, 150 + 10), 30, 44, 195, 40);
        })) << "the movie is not drawn where it plays";
        screenshot("movie", screenRectOf(main));
        ASSERT_TRUE(walk.waitFor("trace step moviedone"));

        walk.click();
        ASSERT_TRUE(walk.waitFor("trace step saved *"));
        ASSERT_TRUE(waitUntilHandled(folder, main));
        say("saved by the script into slot 3 and the first automatic slot, shown with label and thumbnail");
        EXPECT_TRUE(gameFileExists(folder, "VESK0003.SAV"));
        // The thumbnail is the room as it was at the save: its window, sampled one pixel in eight.
        const std::string thumbnail = readGameFile(folder, "VESK0003.BMP");
        ASSERT_EQ(thumbnail.size(), 54u + 22500u);
        const size_t windowPixel = 54 + (74 - 20) * 300 + 70 * 3; // (70, 20) of a bottom-up picture
        EXPECT_TRUE(closeTo(RGB(uint8_t(thumbnail[windowPixel + 2]), uint8_t(thumbnail[windowPixel + 1]),
                                uint8_t(thumbnail[windowPixel])),
                            120, 180, 240, 12))
            << "the thumbnail does not show the room";
        EXPECT_TRUE(gameFileExists(folder, "VESK1000.SAV"));
        const std::string saved = traceFrom(readTrace(walk.trace), "trace step saved *")[0];
        // A label's date and time; split so that no "??/" trigraph forms.
        const std::string stamp = std::string("????") + "/??" + "/?? ??:??";
        EXPECT_TRUE(traceMatches(
            saved, ("trace step saved 0 0 ? " + stamp + " *VESK0003.BMP ? " + stamp + " *VESK1000.BMP").c_str()))
            << saved;
        // A named hero's slot carries the star.
        EXPECT_EQ(saved.rfind("trace step saved 0 0 * ", 0), 0u) << saved;
        screenshot("saved", screenRectOf(main));

        walk.click();
        ASSERT_TRUE(walk.waitFor("trace step resumed アキ ハル ナツ 101"));
        say("loaded slot 3 by the script: the restarted script got the names back");

        walk.command(CMD_SAVE_SLOT + 5); // save into slot 5, as the menu would
        EXPECT_TRUE(waitForFile(folder, "VESK0005.SAV")) << "the menu's save wrote nothing";
        say("saved into slot 5 from the menu");
        walk.command(CMD_LOAD_SLOT + 5); // and load it
        ASSERT_TRUE(walk.waitFor("trace step resumed アキ ハル ナツ 101", 2));
        say("loaded slot 5 from the menu");

        walk.command(CMD_SCREEN_FULL);
        EXPECT_TRUE(walk.waitFor("OXM_ChangeDisplayStatus 0x00002000"));
        ASSERT_TRUE(waitUntilHandled(folder, main));
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800) << "no full screen";
        EXPECT_TRUE(placeCursor(400, 300));
        EXPECT_TRUE(placeCursor(400, 0)) << [] {
            POINT at{};
            GetCursorPos(&at);
            return "the cursor stays at " + std::to_string(at.x) + "," + std::to_string(at.y);
        }();
        EXPECT_TRUE(waitUntil([&] { return GetMenu(main) != nullptr; }))
            << "the menu bar did not come with the cursor at the top";
        say("full screen at 800 x 600, the menu bar shown with the cursor on the top row");
        screenshot("fullscreen", RECT{0, 0, 800, 600});
        placeCursor(400, 300);
        walk.command(CMD_SCREEN_FULL);
        EXPECT_TRUE(walk.waitFor("OXM_ChangeDisplayStatus 0x00001000"));
        ASSERT_TRUE(waitUntilHandled(folder, main));
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktopWidth) << "the desktop's mode did not come back";
        say("back to the framed window");

        walk.command(CMD_VERSION);
        ASSERT_TRUE(waitUntilHandled(folder, main));
        walk.command(CMD_TITLE); // back to the title, with its question
        ASSERT_TRUE(walk.waitFor("trace step title *", 2));
        say("returned to the title after its question");
        walk.command(CMD_EXIT); // exit, with its question
    };
    GameRun run = runGame(folder, options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    bool version = false, title = false, exit = false;
    for (const BoxSeen &box : run.boxes) {
        if (box.caption == "バージョン情報") {
            version = true;
            EXPECT_EQ(box.text.rfind("Zovanna!\nVersion " VESK_PROJECT_VERSION "\n\nOXM.DLL\nVersion ", 0), 0u)
                << box.text;
        }
        title |= box.caption == "確認" && box.text == "タイトルへ戻りますか？";
        exit |= box.caption == "終了確認" && box.text == "終了しますか？";
    }
    EXPECT_TRUE(version) << "no version box";
    EXPECT_TRUE(title) << "no question before the title";
    EXPECT_TRUE(exit) << "no question before the exit";
    say(run.exitCode == 0 ? "the game ended after its question" : "the game did not end well");
    keepTheSaves(folder);
    removeGameFolder(folder);
}

} // namespace
