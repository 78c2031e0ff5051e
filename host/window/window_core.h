// The main window's rules that need no window: the dispatcher's command table, the menu-bar
// rule in full screen, the driver's wheel distance, the frame arithmetic and the version box's
// text. Pure: no windows.h.
#pragma once
#include <cstddef>
#include <cstdint>

enum class CommandKind {
    Exit,
    Music, // number: the command
    Voice, // number: the command
    ScreenWindow,
    ScreenFull,
    NoAction, // the colour depth and 40600, 40601
    LoadSlot, // number: the slot
    SaveSlot, // number: the slot
    Title,
    Version,
    LoadAuto,    // number: the slot, 1000 + index
    LoadAutoNth, // number: 1000 + position in the age order
    NameEntry,
    Movie, // number: CMD_MOVIE_PLAY or CMD_MOVIE_STOP, handed to the movie module
    Other, // nothing
};

struct CommandAction {
    CommandKind kind;
    int32_t number;
};

// The action for the whole wParam of WM_COMMAND. A non-zero high word matches nothing but the
// movie module's commands, which it reads from the low word alone.
CommandAction classifyCommand(uint32_t wParam);

enum class BarChange { None, Show, Hide };

struct MenuBarStep {
    BarChange change;
    int32_t lastCursorY; // the row to keep for the next check
};

// The full-screen rule for the cursor on screen row y. A hidden bar comes when the cursor
// arrives on row 0. A shown bar lies on rows 0 to barBottom - 1 (the window moves down for it,
// so its items are below row 0) and stays while the cursor is there or a menu is open; it goes
// once the cursor has left the row it was on for a row outside the bar. An open menu keeps the
// last row, so that closing it with the cursor outside the bar hides the bar.
MenuBarStep menuBarOnMove(int32_t y, int32_t lastCursorY, bool barShown, int32_t barBottom, bool menuOpen);

// Down: the first, not a repeat. DownEndingMenu: the press that ended a menu loop, which took it.
enum class AltKey { Down, DownEndingMenu, OtherKey, Up };
struct AltStep {
    BarChange change;
    bool hideOnRelease; // to keep for the next key
};
// The Alt key in full screen. Pressed with the bar hidden it shows it at once, so that a
// letter finds the menu; pressed with the bar shown it hides it only on release with no other
// key between (Alt and a letter open that menu instead); so does the release of a press that
// ended a menu loop.
AltStep menuBarOnAlt(AltKey key, bool barShown, bool hideOnRelease);

// The driver's wheel distance (its whole wParam) as WM_MOUSEWHEEL's wParam: in the high word.
uint32_t wheelParameter(uint32_t distance);

struct FrameMetrics {
    int32_t cxEdge, cxBorder, cyEdge, cyBorder, cyMenuSize, cySize;
};

int32_t outerWidthFor(int32_t clientWidth, const FrameMetrics &metrics);
int32_t outerHeightFor(int32_t clientHeight, const FrameMetrics &metrics);
// Along one axis: where a window outer long starts to be centred on a screen area full long;
// negative on a small desktop. Signed division, rounded toward zero.
int32_t centredOrigin(int32_t full, int32_t outer);

// One mode of the display's list, with the result of the system's test of a change to it (run
// only for the modes that are wanted).
struct DisplayModeInfo {
    uint32_t width, height, bitsPerPixel, frequency;
    bool testPassed;
};
struct DisplayModeWant {
    uint32_t width, height, bitsPerPixel, frequency;
};
// Whether a mode has the wanted size at the desktop's depth (at any refresh rate).
bool displayModeWanted(const DisplayModeInfo &mode, const DisplayModeWant &want);
inline constexpr uint32_t kFallbackRate = 60;
// Among the wanted modes whose test passed: the first at the desktop's refresh rate; when none
// has it (many 120 to 165 Hz displays offer 800 x 600 only at lower rates), the first at 60 Hz;
// else the first with the highest rate. -1 for none.
int32_t chooseDisplayMode(const DisplayModeInfo *modes, size_t count, const DisplayModeWant &want);

// What the engine writes into its 128-byte version record.
struct EngineVersion {
    int32_t numbers[4];
    char text[113]; // bytes 16 to 127 of the record, always NUL-terminated
};

inline constexpr size_t kVersionRecordSize = 128;

// Reads the record; a text that fills the record without a NUL is cut at its end.
EngineVersion readVersionRecord(const uint8_t record[kVersionRecordSize]);

inline constexpr size_t kVersionTextCapacity = 1024;

// The version box's text for the host's title and numbers and the engine's record. Returns
// false (out then empty) only when it would not fit cap - 1 bytes.
bool formatVersionText(const char *title, const int32_t hostNumbers[4], const EngineVersion &engineVersion, char *out,
                       size_t cap);
