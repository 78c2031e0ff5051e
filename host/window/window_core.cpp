/*
 * Turns numbers taken from messages, frame metrics, display modes and the engine's version record
 * into decisions and values, which the caller carries out. No state is kept here: the two menu-bar
 * functions return, beside the change to make, the value the caller must pass in again next time.
 * A version record goes through readVersionRecord first, and its result then feeds
 * formatVersionText.
 */
#include "host/window/window_core.h"

#include <cstdio>
#include <cstring>

#include "host/engine/command_numbers.h"

namespace {
// Covers ten consecutive commands, base to base + 9, both ends included.
bool within(uint32_t value, int32_t base) {
    return value >= uint32_t(base) && value <= uint32_t(base) + 9;
}
} // namespace

CommandAction classifyCommand(uint32_t wParam) {
    const int32_t n = int32_t(wParam & 0xFFFF);
    // Must come before the high-word test, which would turn a movie command with a non-zero high
    // word into Other.
    if (n == CMD_MOVIE_PLAY || n == CMD_MOVIE_STOP) return {CommandKind::Movie, n};
    if (wParam > 0xFFFF) return {CommandKind::Other, 0};
    switch (n) {
    case CMD_EXIT: return {CommandKind::Exit, n};
    case CMD_BGM_ON:
    case CMD_BGM_OFF: return {CommandKind::Music, n};
    case CMD_VOICE_1:
    case CMD_VOICE_2:
    case CMD_VOICE_3: return {CommandKind::Voice, n};
    case CMD_SCREEN_WINDOW: return {CommandKind::ScreenWindow, n};
    case CMD_SCREEN_FULL: return {CommandKind::ScreenFull, n};
    case CMD_COLOR_DEPTH:
    case CMD_NO_ACTION_1:
    case CMD_NO_ACTION_2: return {CommandKind::NoAction, n};
    case CMD_TITLE: return {CommandKind::Title, n};
    case CMD_VERSION: return {CommandKind::Version, n};
    case CMD_NAME_ENTRY: return {CommandKind::NameEntry, n};
    default: break;
    }
    if (within(wParam, CMD_LOAD_SLOT)) return {CommandKind::LoadSlot, n - CMD_LOAD_SLOT};
    if (within(wParam, CMD_SAVE_SLOT)) return {CommandKind::SaveSlot, n - CMD_SAVE_SLOT};
    // Automatic slots count from 1000, apart from the manual 0 to 9: the third command of this
    // range gives 1002.
    if (within(wParam, CMD_LOAD_AUTO)) return {CommandKind::LoadAuto, 1000 + n - CMD_LOAD_AUTO};
    if (within(wParam, CMD_LOAD_AUTO_NTH)) return {CommandKind::LoadAutoNth, 1000 + n - CMD_LOAD_AUTO_NTH};
    return {CommandKind::Other, n};
}

MenuBarStep menuBarOnMove(int32_t y, int32_t lastCursorY, bool barShown, int32_t barBottom, bool menuOpen) {
    if (barShown && menuOpen) return {BarChange::None, lastCursorY};
    // A bar shown while the cursor is outside it survives moves along the same row; the hide test
    // below needs a change of row.
    if (y == lastCursorY) return {BarChange::None, lastCursorY};
    if (!barShown) return {y == 0 ? BarChange::Show : BarChange::None, y};
    const bool overBar = y >= 0 && y < barBottom;
    return {overBar ? BarChange::None : BarChange::Hide, y};
}

AltStep menuBarOnAlt(AltKey key, bool barShown, bool hideOnRelease) {
    switch (key) {
    // The press that shows the bar leaves the flag false, so its own release does not hide the bar
    // again.
    case AltKey::Down: return barShown ? AltStep{BarChange::None, true} : AltStep{BarChange::Show, false};
    case AltKey::DownEndingMenu: return {BarChange::None, barShown};
    case AltKey::OtherKey: return {BarChange::None, false};
    // The flag is used up here, whether or not the bar goes.
    case AltKey::Up: return {hideOnRelease && barShown ? BarChange::Hide : BarChange::None, false};
    }
    return {BarChange::None, false};
}

uint32_t wheelParameter(uint32_t distance) {
    // The shift drops the upper half but keeps the sign in the high word: -120 (0xFFFFFF88)
    // becomes 0xFF880000.
    return distance << 16;
}

int32_t outerWidthFor(int32_t clientWidth, const FrameMetrics &m) {
    return clientWidth + 2 * (m.cxEdge + m.cxBorder);
}

int32_t outerHeightFor(int32_t clientHeight, const FrameMetrics &m) {
    // cyBorder counts four times in all: 600 with cyEdge 2, cyBorder 1, cyMenuSize 20 and cySize
    // 19 gives 647.
    return clientHeight + 2 * (m.cyEdge + 2 * m.cyBorder) + m.cyMenuSize + m.cySize;
}

int32_t centredOrigin(int32_t full, int32_t outer) {
    return (full - outer) / 2;
}

EngineVersion readVersionRecord(const uint8_t record[kVersionRecordSize]) {
    EngineVersion version{};
    for (int i = 0; i < 4; ++i) {
        uint32_t value = 0;
        // The least significant byte comes first, whatever the machine's own order: 01 02 00 00
        // reads as 513.
        for (int b = 0; b < 4; ++b) value |= uint32_t(record[4 * i + b]) << (8 * b);
        version.numbers[i] = int32_t(value);
    }
    // Leaves 112 bytes of text, so the closing NUL still fits the 113 of version.text.
    const size_t room = kVersionRecordSize - 16;
    size_t length = 0;
    while (length < room && record[16 + length]) ++length;
    memcpy(version.text, record + 16, length);
    version.text[length] = 0;
    return version;
}

bool formatVersionText(const char *title, const int32_t host[4], const EngineVersion &e, char *out, size_t cap) {
    const int written = snprintf(out, cap, "%s\nVersion %d.%d.%d.%d\n\nOXM.DLL\nVersion %d.%d.%d.%d\n%s", title,
                                 int(host[0]), int(host[1]), int(host[2]), int(host[3]), int(e.numbers[0]),
                                 int(e.numbers[1]), int(e.numbers[2]), int(e.numbers[3]), e.text);
    // snprintf returns the length it needed, so a result of cap or more means the text was cut.
    if (written < 0 || size_t(written) >= cap) {
        if (cap) out[0] = 0;
        return false;
    }
    return true;
}

bool displayModeWanted(const DisplayModeInfo &mode, const DisplayModeWant &want) {
    return mode.width == want.width && mode.height == want.height && mode.bitsPerPixel == want.bitsPerPixel;
}

int32_t chooseDisplayMode(const DisplayModeInfo *modes, size_t count, const DisplayModeWant &want) {
    int32_t at60 = -1, highest = -1;
    for (size_t n = 0; n < count; ++n) {
        const DisplayModeInfo &mode = modes[n];
        if (!displayModeWanted(mode, want) || !mode.testPassed) continue;
        // An exact rate ends the search at once; the two fallbacks count only after the whole
        // list. With 144 wanted, rates 75, 60, 100 give index 1, and 75, 100 give index 1 as the
        // highest.
        if (mode.frequency == want.frequency) return int32_t(n);
        if (mode.frequency == kFallbackRate && at60 < 0) at60 = int32_t(n);
        // Testing highest < 0 first keeps -1 from being used as an index; the strict comparison
        // keeps the first of equal rates.
        if (highest < 0 || mode.frequency > modes[highest].frequency) highest = int32_t(n);
    }
    return at60 >= 0 ? at60 : highest;
}
