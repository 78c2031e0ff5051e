// The dispatcher's table, the menu-bar rule, the wheel distance, the frame arithmetic and the
// version text, as tables of cases.
#include "host/window/window_core.h"
#include "host/window/held_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Held while a modal loop is open: what restarts, stops or ends the script, saves and the
// screen switches.
TEST(Commands, HeldWhileAModalLoopIsOpen) {
    const uint32_t held[] = {40001, 40030, 40031, 40100, 40109, 40200, 40209, 40300, 40500, 40509, 40550, 40559};
    const uint32_t notHeld[] = {40010, 40011, 40020, 40032, 40400, 40600, 40700, 59000, 0x10000 | 40001};
    for (uint32_t command : held) EXPECT_TRUE(heldWhileModal(classifyCommand(command).kind)) << command;
    for (uint32_t command : notHeld) EXPECT_FALSE(heldWhileModal(classifyCommand(command).kind)) << command;
    // A request is stale once its script run is over; the player's (run 0) never is.
    EXPECT_FALSE(requestStale(0, 7));
    EXPECT_FALSE(requestStale(7, 7));
    EXPECT_TRUE(requestStale(6, 7));
}

TEST(Commands, EveryNumberOfTheTable) {
    struct Case {
        uint32_t wParam;
        CommandKind kind;
        int32_t number;
    };
    const Case cases[] = {
        {40001, CommandKind::Exit, 40001},
        {40010, CommandKind::Music, 40010},
        {40011, CommandKind::Music, 40011},
        {40020, CommandKind::Voice, 40020},
        {40021, CommandKind::Voice, 40021},
        {40022, CommandKind::Voice, 40022},
        {40030, CommandKind::ScreenWindow, 40030},
        {40031, CommandKind::ScreenFull, 40031},
        {40032, CommandKind::NoAction, 40032},
        {40100, CommandKind::LoadSlot, 0},
        {40109, CommandKind::LoadSlot, 9},
        {40200, CommandKind::SaveSlot, 0},
        {40205, CommandKind::SaveSlot, 5},
        {40209, CommandKind::SaveSlot, 9},
        {40300, CommandKind::Title, 40300},
        {40400, CommandKind::Version, 40400},
        {40500, CommandKind::LoadAuto, 1000},
        {40509, CommandKind::LoadAuto, 1009},
        {40550, CommandKind::LoadAutoNth, 1000},
        {40559, CommandKind::LoadAutoNth, 1009},
        {40600, CommandKind::NoAction, 40600},
        {40601, CommandKind::NoAction, 40601},
        {40700, CommandKind::NameEntry, 40700},
        // The movie module's two, by the low word alone.
        {59000, CommandKind::Movie, 59000},
        {59001, CommandKind::Movie, 59001},
        {0x10000 | 59000, CommandKind::Movie, 59000},
        {0xFFFF0000u | 59001, CommandKind::Movie, 59001},
        // Just outside the ranges and unknown numbers do nothing.
        {40012, CommandKind::Other, 40012},
        {40023, CommandKind::Other, 40023},
        {40110, CommandKind::Other, 40110},
        {40099, CommandKind::Other, 40099},
        {40210, CommandKind::Other, 40210},
        {40510, CommandKind::Other, 40510},
        {40549, CommandKind::Other, 40549},
        {40560, CommandKind::Other, 40560},
        {40602, CommandKind::Other, 40602},
        {59002, CommandKind::Other, 59002},
        {0, CommandKind::Other, 0},
        // A high word that is not 0 matches nothing of the table.
        {0x10000 | 40001, CommandKind::Other, 0},
        {0x10000 | 40100, CommandKind::Other, 0},
        {0x10000 | 40031, CommandKind::Other, 0},
        {0xFFFF0000u | 40400, CommandKind::Other, 0},
    };
    for (const Case &c : cases) {
        const CommandAction got = classifyCommand(c.wParam);
        EXPECT_EQ(int(got.kind), int(c.kind)) << c.wParam;
        if (c.kind != CommandKind::Other || c.wParam <= 0xFFFF) {
            EXPECT_EQ(got.number, c.number) << c.wParam;
        }
    }
}

TEST(MenuBar, FullScreenRuleForMouseMoves) {
    // The shown bar lies on rows 0 to 19. From the start (last row 0, bar hidden, no menu).
    constexpr int32_t kBottom = 20;
    struct Step {
        int32_t y;
        BarChange change;
        bool shownAfter;
    };
    const Step steps[] = {
        {0, BarChange::None, false}, // the first move on row 0 does nothing: it was already there
        {5, BarChange::None, false},   {0, BarChange::Show, true},   {0, BarChange::None, true},
        {1, BarChange::None, true},    {10, BarChange::None, true},  {19, BarChange::None, true}, // over the items
        {0, BarChange::None, true},    {20, BarChange::Hide, false}, {0, BarChange::Show, true},
        {300, BarChange::Hide, false}, {3, BarChange::None, false},  {3, BarChange::None, false},
        {0, BarChange::Show, true},
    };
    int32_t last = 0;
    bool shown = false;
    for (const Step &s : steps) {
        const MenuBarStep got = menuBarOnMove(s.y, last, shown, kBottom, false);
        EXPECT_EQ(int(got.change), int(s.change)) << "row " << s.y;
        if (got.change == BarChange::Show) shown = true;
        if (got.change == BarChange::Hide) shown = false;
        EXPECT_EQ(shown, s.shownAfter) << "row " << s.y;
        EXPECT_EQ(got.lastCursorY, s.y);
        last = got.lastCursorY;
    }
    // A bar shown by Alt on row 300 stays while the cursor stays on that row, and goes once it
    // moves outside the bar; arriving on the bar keeps it.
    EXPECT_EQ(int(menuBarOnMove(300, 300, true, kBottom, false).change), int(BarChange::None));
    EXPECT_EQ(menuBarOnMove(300, 300, true, kBottom, false).lastCursorY, 300);
    EXPECT_EQ(int(menuBarOnMove(301, 300, true, kBottom, false).change), int(BarChange::Hide));
    EXPECT_EQ(int(menuBarOnMove(0, 300, true, kBottom, false).change), int(BarChange::None));
    EXPECT_EQ(int(menuBarOnMove(12, 300, true, kBottom, false).change), int(BarChange::None));
    // Rows above the screen (negative) are outside the bar.
    EXPECT_EQ(int(menuBarOnMove(-3, 0, true, kBottom, false).change), int(BarChange::Hide));
}

TEST(MenuBar, AnOpenMenuKeepsTheBar) {
    constexpr int32_t kBottom = 20;
    // The cursor in a dropped menu, below the bar: nothing changes and the row before is kept.
    const MenuBarStep inMenu = menuBarOnMove(80, 10, true, kBottom, true);
    EXPECT_EQ(int(inMenu.change), int(BarChange::None));
    EXPECT_EQ(inMenu.lastCursorY, 10);
    // Closed there: the bar goes. Closed over the bar: it stays.
    EXPECT_EQ(int(menuBarOnMove(80, inMenu.lastCursorY, true, kBottom, false).change), int(BarChange::Hide));
    EXPECT_EQ(int(menuBarOnMove(5, inMenu.lastCursorY, true, kBottom, false).change), int(BarChange::None));
    // A hidden bar still comes on row 0 (a menu loop without the bar is the window's own).
    EXPECT_EQ(int(menuBarOnMove(0, 10, false, kBottom, true).change), int(BarChange::Show));
}

TEST(MenuBar, AltAndALetterKeepTheBarAltAloneToggles) {
    // Alt alone with the bar hidden shows it on the press, and the release leaves it.
    AltStep down = menuBarOnAlt(AltKey::Down, false, false);
    EXPECT_EQ(int(down.change), int(BarChange::Show));
    EXPECT_EQ(int(menuBarOnAlt(AltKey::Up, true, down.hideOnRelease).change), int(BarChange::None));
    // Alt alone with the bar shown hides it on the release, not on the press.
    down = menuBarOnAlt(AltKey::Down, true, false);
    EXPECT_EQ(int(down.change), int(BarChange::None));
    const AltStep up = menuBarOnAlt(AltKey::Up, true, down.hideOnRelease);
    EXPECT_EQ(int(up.change), int(BarChange::Hide));
    EXPECT_FALSE(up.hideOnRelease);
    // Alt and a letter with the bar shown: the bar stays for the letter's menu, and after it.
    down = menuBarOnAlt(AltKey::Down, true, false);
    const AltStep letter = menuBarOnAlt(AltKey::OtherKey, true, down.hideOnRelease);
    EXPECT_EQ(int(letter.change), int(BarChange::None));
    EXPECT_FALSE(letter.hideOnRelease);
    EXPECT_EQ(int(menuBarOnAlt(AltKey::Up, true, letter.hideOnRelease).change), int(BarChange::None));
    // The press that ended the keyboard menu loop (which Alt's release opened) hides the bar on
    // its release; with no bar it does nothing.
    const AltStep ending = menuBarOnAlt(AltKey::DownEndingMenu, true, false);
    EXPECT_EQ(int(ending.change), int(BarChange::None));
    EXPECT_EQ(int(menuBarOnAlt(AltKey::Up, true, ending.hideOnRelease).change), int(BarChange::Hide));
    EXPECT_FALSE(menuBarOnAlt(AltKey::DownEndingMenu, false, false).hideOnRelease);
    // A bar already gone (the pointer left it meanwhile) is not hidden again.
    EXPECT_EQ(int(menuBarOnAlt(AltKey::Up, false, true).change), int(BarChange::None));
}

TEST(Wheel, DistanceGoesToTheHighWord) {
    struct Case {
        uint32_t distance, wParam;
    };
    const Case cases[] = {
        {120, 0x00780000}, {uint32_t(-120), 0xFF880000}, {0, 0}, {1, 0x10000}, {0x12345678, 0x56780000},
    };
    for (const Case &c : cases) EXPECT_EQ(wheelParameter(c.distance), c.wParam) << c.distance;
    EXPECT_EQ(int16_t(wheelParameter(uint32_t(-120)) >> 16), -120);
}

TEST(Frame, OuterSizeAndCentredPlace) {
    const FrameMetrics metrics{2, 1, 2, 1, 19, 18};
    EXPECT_EQ(outerWidthFor(800, metrics), 806);
    EXPECT_EQ(outerHeightFor(600, metrics), 600 + 2 * (2 + 2) + 19 + 18);
    const FrameMetrics none{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(outerWidthFor(800, none), 800);
    EXPECT_EQ(outerHeightFor(600, none), 600);
    struct Case {
        int32_t full, outer, origin;
    };
    const Case cases[] = {
        {1024, 806, 109}, {1024, 807, 108}, {800, 806, -3}, {799, 806, -3}, {600, 645, -22}, {806, 806, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(centredOrigin(c.full, c.outer), c.origin) << c.full << " " << c.outer;
}

void putInt(uint8_t *at, uint32_t value) {
    for (int b = 0; b < 4; ++b) at[b] = uint8_t(value >> (8 * b));
}

TEST(VersionBox, TextFromTheRecord) {
    uint8_t record[kVersionRecordSize] = {};
    putInt(record, 2);
    putInt(record + 4, 5);
    putInt(record + 8, 0);
    putInt(record + 12, uint32_t(-7));
    strcpy(reinterpret_cast<char *>(record + 16), "engine text");
    const EngineVersion version = readVersionRecord(record);
    EXPECT_EQ(version.numbers[0], 2);
    EXPECT_EQ(version.numbers[3], -7);
    EXPECT_STREQ(version.text, "engine text");
    const int32_t host[4] = {1, 1, 0, 643};
    char text[kVersionTextCapacity];
    ASSERT_TRUE(formatVersionText("Zovanna!", host, version, text, sizeof text));
    EXPECT_EQ(std::string(text), "Zovanna!\nVersion 1.1.0.643\n\nOXM.DLL\nVersion 2.5.0.-7\nengine text");
}

TEST(VersionBox, TextWithoutNulStopsAtTheRecordsEnd) {
    uint8_t record[kVersionRecordSize];
    memset(record, 'x', sizeof record);
    const EngineVersion version = readVersionRecord(record);
    EXPECT_EQ(strlen(version.text), kVersionRecordSize - 16);
    const int32_t host[4] = {1, 1, 0, 643};
    char text[kVersionTextCapacity];
    ASSERT_TRUE(formatVersionText("Zovanna!", host, version, text, sizeof text));
    EXPECT_EQ(std::string(text).substr(std::string(text).rfind('\n') + 1), std::string(112, 'x'));
    // A buffer too small gives an empty text, never a cut one.
    char small[16];
    EXPECT_FALSE(formatVersionText("Zovanna!", host, version, small, sizeof small));
    EXPECT_STREQ(small, "");
}

} // namespace

namespace {

// The full-screen mode: 800 x 600 at the desktop's depth, the first of those whose test passed
// at the desktop's refresh rate; when none has that rate, one at 60 Hz, else the highest rate
// offered at that depth.
TEST(DisplayModes, FirstWantedModeWhoseTestPassed) {
    const DisplayModeWant want{800, 600, 32, 60};
    const struct {
        const char *what;
        std::vector<DisplayModeInfo> modes;
        int32_t chosen;
    } cases[] = {
        {"no modes", {}, -1},
        {"the one mode", {{800, 600, 32, 60, true}}, 0},
        {"another depth", {{800, 600, 16, 60, true}}, -1},
        {"another size", {{640, 480, 32, 60, true}, {800, 480, 32, 60, true}, {1024, 600, 32, 60, true}}, -1},
        {"its test failed", {{800, 600, 32, 60, false}}, -1},
        {"the next one passed", {{800, 600, 32, 60, false}, {800, 600, 32, 60, true}}, 1},
        {"the first of two", {{640, 480, 32, 60, true}, {800, 600, 32, 60, true}, {800, 600, 32, 60, true}}, 1},
        {"a passed test of an unwanted mode", {{800, 600, 24, 60, true}, {800, 600, 32, 60, true}}, 1},
    };
    for (const auto &c : cases) EXPECT_EQ(chooseDisplayMode(c.modes.data(), c.modes.size(), want), c.chosen) << c.what;
}

// Desktops at today's rates, on displays whose 800 x 600 modes lack them.
TEST(DisplayModes, ARateTheDisplayLacksFallsBackTo60HzThenTheHighest) {
    const struct {
        uint32_t desktopRate;
        std::vector<DisplayModeInfo> modes;
        int32_t chosen;
    } cases[] = {
        // The desktop's own rate first, wherever it stands in the list.
        {60, {{800, 600, 32, 75, true}, {800, 600, 32, 60, true}}, 1},
        {75, {{800, 600, 32, 60, true}, {800, 600, 32, 75, true}}, 1},
        {120, {{800, 600, 32, 60, true}, {800, 600, 32, 120, true}, {800, 600, 32, 144, true}}, 1},
        {144, {{800, 600, 32, 60, true}, {800, 600, 32, 144, true}}, 1},
        {165, {{800, 600, 32, 60, true}, {800, 600, 32, 165, true}}, 1},
        // Lists without it: 60 Hz.
        {75, {{800, 600, 32, 72, true}, {800, 600, 32, 60, true}, {800, 600, 32, 56, true}}, 1},
        {120, {{800, 600, 32, 85, true}, {800, 600, 32, 60, true}}, 1},
        {144, {{800, 600, 32, 120, true}, {800, 600, 32, 60, true}, {800, 600, 32, 100, true}}, 1},
        {165, {{800, 600, 16, 165, true}, {800, 600, 32, 60, true}}, 1},
        // Nor 60 Hz: the highest rate at the depth, the first of equals.
        {60, {{800, 600, 32, 56, true}, {800, 600, 32, 75, true}, {800, 600, 32, 72, true}}, 1},
        {144, {{800, 600, 32, 100, true}, {800, 600, 32, 120, true}, {800, 600, 32, 120, true}}, 1},
        {165, {{800, 600, 16, 144, true}, {800, 600, 32, 75, true}, {800, 600, 32, 85, true}}, 2},
        // Only modes whose test passed count, at every step.
        {144, {{800, 600, 32, 144, false}, {800, 600, 32, 60, true}}, 1},
        {144, {{800, 600, 32, 144, false}, {800, 600, 32, 60, false}, {800, 600, 32, 75, true}}, 2},
        {120, {{800, 600, 32, 120, false}, {800, 600, 32, 60, false}, {1024, 768, 32, 120, true}}, -1},
        // The same depth only.
        {144, {{800, 600, 16, 60, true}, {800, 600, 24, 144, true}}, -1},
    };
    for (const auto &c : cases) {
        const DisplayModeWant want{800, 600, 32, c.desktopRate};
        EXPECT_EQ(chooseDisplayMode(c.modes.data(), c.modes.size(), want), c.chosen) << c.desktopRate << " Hz";
    }
}

} // namespace
