// The name-entry dialog under Wine: the program's own dialog resource, driven from a watcher
// thread through its controls and keyboard messages while the test's thread runs the modal
// loop, with an engine whose string variables are ours.
#include "host/window/name_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/engine/game_facts.h"
#include "host/engine/host_text.h"
#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/window/commands.h"
#include "host/window/display.h"
#include "tests/harness/test_window.h"
#include "tests/harness/blocks.h"
#include "tests/harness/host_process.h"
#include "tests/harness/wide_text.h"
#include "pump.h"

namespace {

constexpr char kCaption[] = "「Zovanna!」名前入力";
constexpr int BTN_OK = 50200, BTN_CANCEL = 50201;
constexpr int EDIT_FAMILY = 50101, EDIT_GIVEN = 50102, EDIT_NICK = 50103;

// --- the engine's string variables --------------------------------------------------------
std::map<int32_t, std::string> variables; // index -> the engine's variable bytes
struct Write {
    int32_t index;
    std::string bytes;
    bool requestHadReturned;
};
std::vector<Write> writes;
volatile LONG *watchedReturn; // the host function call whose return the writes are checked against

std::string stringVariable(const std::string &text) {
    std::string bytes(3, '\0');
    bytes[0] = 2;
    bytes[1] = char(text.size() & 0xFF);
    bytes[2] = char(text.size() >> 8);
    return bytes + text;
}

std::string intVariable(int32_t value) {
    std::string bytes(5, '\0');
    bytes[0] = 1;
    memcpy(&bytes[1], &value, 4);
    return bytes;
}

void WINAPI fakeSet(int32_t first, int32_t count, HLOCAL block, int32_t) {
    const Bytes raw = blockBytes(block);
    const std::string bytes(raw.begin(), raw.end());
    writes.push_back({first, bytes, watchedReturn && *watchedReturn != 0});
    if (count == 1) variables[first] = bytes;
}

HLOCAL WINAPI fakeGet(int32_t first, int32_t, int32_t *size, int32_t) {
    auto found = variables.find(first);
    if (found == variables.end()) return nullptr;
    *size = int32_t(found->second.size());
    return blockOf(Bytes(found->second.begin(), found->second.end()));
}

// --- the main window: the dispatcher's part for the name entry -------------------------------
bool commandWasSent;
bool senderWaited; // the sending thread waits for the reply: not a notification or a callback

LRESULT CALLBACK TestMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && wParam == WPARAM(CMD_NAME_ENTRY)) {
        const DWORD kind = InSendMessageEx(nullptr);
        commandWasSent = kind != ISMEX_NOSEND;
        senderWaited = (kind & (ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK | ISMEX_REPLIED)) == ISMEX_SEND;
        return RunNameEntry(int32_t(lParam));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// --- the watcher that drives the dialog -----------------------------------------------------
// Found, read and typed into in Unicode, as the player sees it, and compared in the program's
// code page 932 bytes: the same under every system code page.
// The caption without code page 932.
constexpr wchar_t kEnglishCaption[] = L"Zovanna! - Name entry";

HWND findDialog() {
    HWND dialog = FindWindowW(L"#32770", wideOf(kCaption).c_str());
    if (!dialog) dialog = FindWindowW(L"#32770", kEnglishCaption);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

BOOL WINAPI noCodePage932(UINT codePage) {
    return codePage == 932 ? FALSE : IsValidCodePage(codePage);
}

std::wstring fieldWide(HWND dialog, int id) {
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

std::string fieldText(HWND dialog, int id) {
    return cp932Of(fieldWide(dialog, id));
}

void typeText(HWND dialog, int id, const std::string &cp932) {
    SetDlgItemTextW(dialog, id, wideOf(cp932).c_str());
}

// Counts the IDCANCEL commands that reach the dialog on their way to its procedure.
WNDPROC dialogProcBefore;
volatile LONG cancelsSeen;
LRESULT CALLBACK CountCancels(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) InterlockedIncrement(&cancelsSeen);
    return CallWindowProcA(dialogProcBefore, window, message, wParam, lParam);
}

struct Watch {
    std::function<void(HWND dialog)> drive;
    bool found = false;
    bool forcedClose = false;
    HANDLE thread = nullptr;
};

DWORD WINAPI watchDialog(LPVOID parameter) {
    auto *watch = static_cast<Watch *>(parameter);
    HWND dialog = nullptr;
    for (int i = 0; i < 1000 && !(dialog = findDialog()); ++i) Sleep(10);
    if (!dialog) return 0;
    watch->found = true;
    watch->drive(dialog);
    // A dialog that the drive left open would hang the test: close it, and say so.
    for (int i = 0; i < 300 && IsWindow(dialog); ++i) Sleep(10);
    if (IsWindow(dialog)) {
        watch->forcedClose = true;
        PostMessageA(dialog, WM_COMMAND, BTN_CANCEL, 0);
    }
    return 0;
}

void startWatch(Watch *watch) {
    watch->thread = CreateThread(nullptr, 0, watchDialog, watch, 0, nullptr);
}

void endWatch(Watch *watch) {
    WaitForSingleObject(watch->thread, 20000);
    CloseHandle(watch->thread);
}

void click(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Posts the keys to the control as the keyboard would, then a marker character, and waits
// until the marker has arrived: the keys before it have then been handled too.
void pressKey(HWND dialog, int control, UINT key) {
    HWND target = GetDlgItem(dialog, control);
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

bool markerArrives(HWND dialog, int control) {
    const std::string before = fieldText(dialog, control);
    PostMessageA(GetDlgItem(dialog, control), WM_CHAR, '#', 1);
    for (int i = 0; i < 300; ++i) {
        if (fieldText(dialog, control) != before) return true;
        Sleep(10);
    }
    return false;
}

class NameEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        registerTestClass("name entry test main", TestMainProc, HBRUSH(GetStockObject(BLACK_BRUSH)));
        resetHostProcess();
        startupState.appInstance = GetModuleHandleA(nullptr);
        engine.getExternalVariables = fakeGet;
        engine.setExternalVariables = fakeSet;
        variables.clear();
        writes.clear();
        watchedReturn = nullptr;
        cancelsSeen = 0;
        placeMain(40, 30);
    }

    void TearDown() override {
        if (startupState.mainWindow) DestroyWindow(startupState.mainWindow);
        pumpFor(20);
    }

    // A main window as the game makes it in windowed mode, outer top-left corner at (x, y).
    void placeMain(int x, int y) {
        if (startupState.mainWindow) DestroyWindow(startupState.mainWindow);
        RECT outer = {0, 0, kScreenWidth, kScreenHeight};
        AdjustWindowRect(&outer, kWindowedStyle, FALSE);
        startupState.mainWindow = CreateWindowExA(0, "name entry test main", kGameTitle, kWindowedStyle | WS_VISIBLE, x,
                                                  y, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(startupState.mainWindow, nullptr);
        pumpFor(20);
    }

    void setNames(int32_t index, const std::string &family, const std::string &given, const std::string &nick) {
        variables[index] = stringVariable(family);
        variables[index + 1] = stringVariable(given);
        variables[index + 2] = stringVariable(nick);
    }

    // Runs the name entry for the variables from index on the test's thread, the watcher
    // driving the dialog meanwhile.
    void runDialog(int32_t index, std::function<void(HWND dialog)> drive) {
        Watch watch;
        watch.drive = std::move(drive);
        startWatch(&watch);
        EXPECT_EQ(RunNameEntry(index), 0);
        endWatch(&watch);
        EXPECT_TRUE(watch.found) << "the dialog never showed";
        EXPECT_FALSE(watch.forcedClose) << "the dialog had to be closed by the test";
    }

    // The three writes of one dialog, in order, as texts; empty when they are not that.
    std::vector<std::string> writtenTexts(int32_t index) {
        std::vector<std::string> texts;
        if (writes.size() != 3) return texts;
        for (int i = 0; i < 3; ++i) {
            const std::string &b = writes[i].bytes;
            if (writes[i].index != index + i || b.size() < 3 || b[0] != 2) return {};
            const size_t length = uint8_t(b[1]) | (uint8_t(b[2]) << 8);
            if (b.size() != 3 + length) return {};
            texts.push_back(b.substr(3));
        }
        return texts;
    }
};

TEST_F(NameEntry, ShowsTheVariablesAndCancelWritesTheOldTextsBack) {
    setNames(100, "山田", "太郎", "タロ");
    std::string shown[3];
    runDialog(100, [&](HWND dialog) {
        shown[0] = fieldText(dialog, EDIT_FAMILY);
        shown[1] = fieldText(dialog, EDIT_GIVEN);
        shown[2] = fieldText(dialog, EDIT_NICK);
        typeText(dialog, EDIT_FAMILY, "typed");
        typeText(dialog, EDIT_NICK, "");
        click(dialog, BTN_CANCEL);
    });
    EXPECT_EQ(shown[0], "山田");
    EXPECT_EQ(shown[1], "太郎");
    EXPECT_EQ(shown[2], "タロ");
    EXPECT_EQ(writtenTexts(100), (std::vector<std::string>{"山田", "太郎", "タロ"}));
    EXPECT_STREQ(nameEntryState.familyName, "山田");
}

TEST_F(NameEntry, OkWritesWhatWasTypedAndAClearedFieldAsAnEmptyText) {
    setNames(100, "山田", "太郎", "タロ");
    runDialog(100, [&](HWND dialog) {
        typeText(dialog, EDIT_FAMILY, "ゾヴァ");
        typeText(dialog, EDIT_GIVEN, "");
        click(dialog, BTN_OK);
    });
    EXPECT_EQ(writtenTexts(100), (std::vector<std::string>{"ゾヴァ", "", "タロ"}));
    // The empty text is a string variable of length 0.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].bytes, std::string("\x02\x00\x00", 3));
}

// A system without code page 932 (and so without Japanese fonts): the dialog reads in English,
// the names show what the rule can show, a field left alone keeps the engine's bytes, and what
// was typed goes back by rule.
TEST_F(NameEntry, WithoutCodePage932ItReadsInEnglishAndTypedNamesReachTheEngine) {
    setCodePageProbe(noCodePage932);
    setNames(100, "Taro", "太郎", "\xB1\xDF");
    struct Control {
        int id;
        const wchar_t *text;
    };
    const Control controls[] = {
        {0, kEnglishCaption},
        {BTN_OK, L"OK"},
        {BTN_CANCEL, L"Cancel"},
        {EDIT_FAMILY, L"Taro"},
        {EDIT_GIVEN, L"??"},
        {EDIT_NICK, L"\uFF71\uFF9F"},
        {50001, L"Family"},
        {50002, L"Given"},
        {50003, L"Nickname"},
        {50004, L"Type the hero's names and nickname."},
        {50005, L"(3 characters each at most)"},
    };
    std::wstring shown[std::size(controls)];
    LONG labelWidth = 0, fieldWidth = 0;
    runDialog(100, [&](HWND dialog) {
        for (size_t n = 0; n < std::size(controls); ++n) {
            wchar_t text[256] = {};
            if (controls[n].id == 0) GetWindowTextW(dialog, text, 256);
            else GetDlgItemTextW(dialog, controls[n].id, text, 256);
            shown[n] = text;
        }
        RECT label, field;
        GetWindowRect(GetDlgItem(dialog, 50003), &label);
        GetWindowRect(GetDlgItem(dialog, EDIT_NICK), &field);
        labelWidth = label.right - label.left;
        fieldWidth = field.right - field.left;
        SetDlgItemTextW(dialog, EDIT_FAMILY, L"J\u00FCrgen");
        click(dialog, BTN_OK);
    });
    for (size_t n = 0; n < std::size(controls); ++n)
        EXPECT_EQ(shown[n], controls[n].text) << "control " << controls[n].id;
    EXPECT_EQ(labelWidth, fieldWidth) << "the English label takes its field's width";
    // Typed: by rule; left alone: the engine's own bytes, though the field showed "??".
    EXPECT_EQ(writtenTexts(100), (std::vector<std::string>{"Jurgen", "太郎", "\xB1\xDF"}));
}

TEST_F(NameEntry, WithoutCodePage932AnEditedJapaneseFieldGoesBackAsWhatItShows) {
    setCodePageProbe(noCodePage932);
    setNames(100, "山田", "太郎", "タロ");
    runDialog(100, [&](HWND dialog) {
        // The player adds to a field of "??": what reaches the engine is what the field says.
        SetDlgItemTextW(dialog, EDIT_GIVEN, L"??x");
        SetDlgItemTextW(dialog, EDIT_NICK, L"");
        click(dialog, BTN_OK);
    });
    EXPECT_EQ(writtenTexts(100), (std::vector<std::string>{"山田", "??x", ""}));
}

// What OK keeps of each field: at most 31 bytes of code page 932, cut where a character ends,
// however the text got there (typed key by key, or put in whole in Unicode). The field itself
// takes it all.
TEST_F(NameEntry, OkKeepsAtMostThirtyOneBytesCutWhereACharacterEnds) {
    struct Case {
        std::wstring text; // put into the field
        bool keys;         // typed key by key rather than set whole
        std::string written;
    };
    const std::wstring sixteen(16, L'名'); // 32 bytes
    std::string fifteen;
    for (int i = 0; i < 15; ++i) fifteen += "名";
    const Case cases[] = {
        {std::wstring(40, L'a'), true, std::string(31, 'a')},
        {std::wstring(31, L'b'), false, std::string(31, 'b')},
        {std::wstring(32, L'c'), false, std::string(31, 'c')},
        {sixteen, false, fifteen},
        {L"x" + sixteen, false, "x" + fifteen},
        {std::wstring(30, L'c') + L"名", false, std::string(30, 'c')},
        // 29 + 2 + 2 bytes: the second kanji would pass 31.
        {std::wstring(29, L'a') + L"名名", false, std::string(29, 'a') + "名"},
        // 30 + "??" for a character outside the plane: one "?" is kept, never a broken byte.
        {std::wstring(30, L'b') + L"\U0001F600", false, std::string(30, 'b') + "?"},
        {std::wstring(40, L'名'), false, fifteen}, // 80 bytes
    };
    static_assert(std::size(cases) % 3 == 0, "three fields a dialog");
    for (size_t first = 0; first < std::size(cases); first += 3) {
        setNames(100, "", "", "");
        std::wstring shown[3];
        runDialog(100, [&](HWND dialog) {
            const int fields[3] = {EDIT_FAMILY, EDIT_GIVEN, EDIT_NICK};
            for (size_t k = 0; k < 3; ++k) {
                const Case &c = cases[first + k];
                if (c.keys) {
                    HWND field = GetDlgItem(dialog, fields[k]);
                    for (wchar_t key : c.text) PostMessageW(field, WM_CHAR, key, 1);
                    for (int i = 0; i < 300 && fieldWide(dialog, fields[k]).size() < c.text.size(); ++i) Sleep(10);
                } else {
                    SetDlgItemTextW(dialog, fields[k], c.text.c_str());
                }
                shown[k] = fieldWide(dialog, fields[k]);
            }
            click(dialog, BTN_OK);
        });
        const std::vector<std::string> written = writtenTexts(100);
        ASSERT_EQ(written.size(), 3u) << first;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(shown[k], cases[first + k].text) << first + k << ": the field did not take it all";
            EXPECT_EQ(written[k], cases[first + k].written) << first + k;
        }
        writes.clear();
    }
}

TEST_F(NameEntry, CaptionLabelsAndFieldsReadRightInUnicode) {
    setNames(100, "山田", "太郎", "タロ");
    struct Control {
        int id;
        const wchar_t *text;
    };
    const Control controls[] = {
        {0, L"「Zovanna!」名前入力"}, // the caption
        {BTN_OK, L"OK"},
        {BTN_CANCEL, L"キャンセル"},
        {EDIT_FAMILY, L"山田"},
        {EDIT_GIVEN, L"太郎"},
        {EDIT_NICK, L"タロ"},
        {50001, L"姓"},
        {50002, L"名前"},
        {50003, L"愛称"},
        {50004, L"主人公の名前と愛称を入力して下さい。"},
        {50005, L"（各３文字以内）"},
    };
    std::wstring shown[std::size(controls)];
    bool unicode = false;
    runDialog(100, [&](HWND dialog) {
        unicode = IsWindowUnicode(dialog);
        for (size_t i = 0; i < std::size(controls); ++i) {
            wchar_t text[256] = {};
            if (controls[i].id == 0) GetWindowTextW(dialog, text, 256);
            else GetDlgItemTextW(dialog, controls[i].id, text, 256);
            shown[i] = text;
        }
        click(dialog, BTN_CANCEL);
    });
    EXPECT_TRUE(unicode) << "an ANSI dialog";
    for (size_t i = 0; i < std::size(controls); ++i) EXPECT_EQ(shown[i], controls[i].text) << controls[i].id;
}

// Every label and button shows its whole text on one line: measured with the control's own
// font against its client area, as the system draws it. Without a font for the dialog's face
// the system takes a wider one and the long labels are cut.
TEST_F(NameEntry, EveryLabelFitsItsControl) {
    const int ids[] = {BTN_OK, BTN_CANCEL, 50001, 50002, 50003, 50004, 50005};
    struct Measured {
        int id;
        std::wstring text, face;
        SIZE extent;
        RECT client;
    };
    std::vector<Measured> measured;
    runDialog(100, [&](HWND dialog) {
        for (int id : ids) {
            HWND control = GetDlgItem(dialog, id);
            Measured m{id, fieldWide(dialog, id), L"", {}, {}};
            GetClientRect(control, &m.client);
            HDC dc = GetDC(control);
            HGDIOBJ before = SelectObject(dc, HFONT(SendMessageW(control, WM_GETFONT, 0, 0)));
            wchar_t face[LF_FACESIZE] = {};
            GetTextFaceW(dc, LF_FACESIZE, face);
            m.face = face;
            GetTextExtentPoint32W(dc, m.text.c_str(), int(m.text.size()), &m.extent);
            SelectObject(dc, before);
            ReleaseDC(control, dc);
            measured.push_back(m);
        }
        click(dialog, BTN_CANCEL);
    });
    ASSERT_EQ(measured.size(), std::size(ids));
    for (const Measured &m : measured) {
        EXPECT_FALSE(m.text.empty()) << m.id;
        EXPECT_LE(m.extent.cx, m.client.right - m.client.left)
            << m.id << " \"" << cp932Of(m.text) << "\" in " << cp932Of(m.face) << " is " << m.extent.cx
            << " wide, its control " << m.client.right - m.client.left;
        EXPECT_LE(m.extent.cy, m.client.bottom - m.client.top) << m.id << " in " << cp932Of(m.face);
    }
}

// Code page 932 both ways, as the ANSI functions convert on a Japanese system: the engine's
// bytes as the player sees them, and what the player types as the bytes the engine gets. The
// NEC and IBM extensions have more than one form; each reads as one character, which goes back
// as the form the code page prefers. A character without a form takes its best fit or "?".
TEST_F(NameEntry, TextsCrossCodePage932BothWays) {
    struct Case {
        const char *engine;   // the variable's bytes
        const wchar_t *shown; // in the field
        const wchar_t *typed; // then typed over it
        const char *written;  // what the engine gets for it
    };
    const Case cases[] = {
        {"\x87\x54", L"\u2160", L"\u2160", "\x87\x54"}, // Roman numeral one, NEC row 13
        {"\xfa\x4a", L"\u2160", L"\u2160", "\x87\x54"}, // the same from the IBM extensions
        {"\xee\xef", L"\u2170", L"\u2170", "\xfa\x40"}, // small Roman one, NEC-selected IBM
        {"\xfa\x40", L"\u2170", L"\u2170", "\xfa\x40"}, // and IBM
        {"\xed\x40", L"\u7e8a", L"\u7e8a", "\xfa\x5c"}, // a kanji of both extensions
        {"\xfa\x5c", L"\u7e8a", L"\u7e8a", "\xfa\x5c"},
        {"\x81\xca", L"\uffe2", L"\uffe2", "\x81\xca"}, // the not sign, in three places
        {"\xee\xf9", L"\uffe2", L"\uffe2", "\x81\xca"},
        {"\xfa\x54", L"\uffe2", L"\uffe2", "\x81\xca"},
        {"\x87\x9a", L"\u2235", L"\u2235", "\x81\xe6"}, // because, NEC and JIS
        {"\x5c", L"\\", L"\u00a5", "\x5c"},             // the yen sign's best fit
        {"ｿﾞｳﾞｧ", L"ｿﾞｳﾞｧ", L"ゾヴァ", "ゾヴァ"},       // half-width kana, single bytes
        {"", L"", L"\u00e9t\u00e9", "ete"},             // best fits
        {"", L"", L"\u0e01x", "?x"},                    // no form: "?"
        {"", L"", L"\U0001F600!",
         "??"
         "!"}, // one "?" for each UTF-16 unit
    };
    const bool japaneseSystem = GetACP() == 932;
    for (size_t first = 0; first < std::size(cases); first += 3) {
        const size_t count = std::min<size_t>(3, std::size(cases) - first);
        setNames(100, "", "", "");
        for (size_t k = 0; k < count; ++k) variables[100 + int32_t(k)] = stringVariable(cases[first + k].engine);
        std::wstring shown[3];
        std::string ansiShown[3], ansiTyped[3];
        runDialog(100, [&](HWND dialog) {
            const int fields[3] = {EDIT_FAMILY, EDIT_GIVEN, EDIT_NICK};
            for (size_t k = 0; k < count; ++k) {
                shown[k] = fieldWide(dialog, fields[k]);
                SetDlgItemTextW(dialog, fields[k], cases[first + k].typed);
                if (japaneseSystem) {
                    // What the ANSI functions give on this system: the same bytes.
                    char text[256] = {};
                    GetDlgItemTextA(dialog, fields[k], text, sizeof text);
                    ansiTyped[k] = text;
                }
            }
            click(dialog, BTN_OK);
        });
        const std::vector<std::string> written = writtenTexts(100);
        ASSERT_EQ(written.size(), 3u) << first;
        for (size_t k = 0; k < count; ++k) {
            const Case &c = cases[first + k];
            EXPECT_EQ(shown[k], c.shown) << first + k;
            EXPECT_EQ(written[k], c.written) << first + k;
            if (japaneseSystem) {
                EXPECT_EQ(ansiTyped[k], c.written) << first + k << ": not what the ANSI functions give";
                wchar_t ansiWide[16] = {};
                MultiByteToWideChar(CP_ACP, 0, c.engine, -1, ansiWide, 16);
                EXPECT_EQ(std::wstring(ansiWide), c.shown) << first + k << ": not what the ANSI functions show";
            }
        }
        writes.clear();
    }
}

TEST_F(NameEntry, AnIndexWhoseLastVariableWouldPassTheLargestIsRefused) {
    setNames(100, "山田", "太郎", "タロ");
    // The host function answers -1 without sending anything; the command alone does nothing.
    EXPECT_EQ(takeInt(nameEntryRequest(makeIntBlock(INT32_MAX - 1))), -1);
    EXPECT_EQ(takeInt(nameEntryRequest(makeIntBlock(INT32_MAX))), -1);
    EXPECT_EQ(RunNameEntry(INT32_MAX - 1), 0);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(findDialog(), nullptr);
    // The largest index that still has room for all three works.
    setNames(INT32_MAX - 2, "a", "b", "c");
    runDialog(INT32_MAX - 2, [&](HWND dialog) { click(dialog, BTN_OK); });
    EXPECT_EQ(writtenTexts(INT32_MAX - 2), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(NameEntry, DuringAStopOfTheScriptNothingShowsAndNothingIsWritten) {
    setNames(100, "山田", "太郎", "タロ");
    ASSERT_EQ(beginStop(), StopStart::begun);
    EXPECT_EQ(RunNameEntry(100), 0);
    endStop();
    EXPECT_TRUE(writes.empty()) << "the script being stopped got an answer";
    EXPECT_EQ(findDialog(), nullptr);
    EXPECT_EQ(nameEntryState.familyName[0], 0);
}

TEST_F(NameEntry, EscapeAndTheCloseButtonLeaveItOpen) {
    setNames(100, "山田", "太郎", "タロ");
    bool openAfterEscape = false, openAfterClose = false, markerSeen = false;
    LONG cancelsAfterEscape = 0, cancelsAfterClose = 0;
    runDialog(100, [&](HWND dialog) {
        dialogProcBefore = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountCancels)));
        SendMessageA(dialog, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dialog, EDIT_GIVEN)), TRUE);
        pressKey(dialog, EDIT_GIVEN, VK_ESCAPE);
        markerSeen = markerArrives(dialog, EDIT_GIVEN);
        cancelsAfterEscape = cancelsSeen;
        openAfterEscape = IsWindow(dialog) && IsWindowVisible(dialog);
        // The caption's close button.
        SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The system posts the IDCANCEL for the close; a message sent after it has been seen
        // returns once the dialog has handled it.
        for (int i = 0; i < 300 && cancelsSeen < 2; ++i) Sleep(10);
        SendMessageA(dialog, WM_NULL, 0, 0);
        cancelsAfterClose = cancelsSeen;
        openAfterClose = IsWindow(dialog) && IsWindowVisible(dialog);
        click(dialog, BTN_CANCEL);
    });
    EXPECT_TRUE(markerSeen);
    EXPECT_EQ(cancelsAfterEscape, 1) << "Esc did not reach the dialog as IDCANCEL";
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(cancelsAfterClose, 2) << "the close button did not reach the dialog as IDCANCEL";
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(writtenTexts(100), (std::vector<std::string>{"山田", "太郎", "タロ"}));
}

TEST_F(NameEntry, EnterInAnEditFieldPressesOk) {
    setNames(100, "", "", "");
    HWND focusAtStart = nullptr, okButton = nullptr;
    runDialog(100, [&](HWND dialog) {
        okButton = GetDlgItem(dialog, BTN_OK);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) focusAtStart = info.hwndFocus;
        typeText(dialog, EDIT_FAMILY, "Ze");
        typeText(dialog, EDIT_GIVEN, "Ro");
        SendMessageA(dialog, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dialog, EDIT_NICK)), TRUE);
        PostMessageA(GetDlgItem(dialog, EDIT_NICK), WM_CHAR, 'N', 1);
        pressKey(dialog, EDIT_NICK, VK_RETURN);
    });
    // The first tab stop, the OK button, had the focus when the dialog opened.
    EXPECT_EQ(focusAtStart, okButton);
    EXPECT_EQ(writtenTexts(100), (std::vector<std::string>{"Ze", "Ro", "N"}));
}

TEST_F(NameEntry, CentredOnTheAreaFromTheMainWindowsOuterCorner) {
    const POINT places[] = {{40, 30}, {117, 3}, {-60, -20}};
    for (const POINT &place : places) {
        placeMain(place.x, place.y);
        setNames(100, "", "", "");
        RECT main{}, dialogRect{};
        GetWindowRect(startupState.mainWindow, &main);
        runDialog(100, [&](HWND dialog) {
            GetWindowRect(dialog, &dialogRect);
            click(dialog, BTN_CANCEL);
        });
        const LONG width = dialogRect.right - dialogRect.left, height = dialogRect.bottom - dialogRect.top;
        EXPECT_GT(width, 0);
        EXPECT_EQ(dialogRect.left, main.left + (800 - width) / 2) << place.x;
        EXPECT_EQ(dialogRect.top, main.top + (600 - height) / 2) << place.y;
        writes.clear();
    }
}

TEST_F(NameEntry, VariablesWithoutTextKeepTheEarlierTextsAndLongOnesAreCut) {
    setNames(100, "山田", "太郎", "タロ");
    runDialog(100, [&](HWND dialog) { click(dialog, BTN_OK); });
    writes.clear();

    // An integer variable and a missing one show the last dialog's texts and become strings.
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "名"; // 80 bytes
    variables[200] = intVariable(7);
    variables[202] = stringVariable(longName);
    std::string shown[3];
    runDialog(200, [&](HWND dialog) {
        shown[0] = fieldText(dialog, EDIT_FAMILY);
        shown[1] = fieldText(dialog, EDIT_GIVEN);
        shown[2] = fieldText(dialog, EDIT_NICK);
        click(dialog, BTN_CANCEL);
    });
    std::string cut;
    for (int i = 0; i < 31; ++i) cut += "名"; // 62 bytes: a 32nd character would pass 63
    EXPECT_EQ(shown[0], "山田");
    EXPECT_EQ(shown[1], "太郎");
    EXPECT_EQ(shown[2], cut);
    EXPECT_EQ(writtenTexts(200), (std::vector<std::string>{"山田", "太郎", cut}));
}

TEST_F(NameEntry, HostFunctionSendsItsCommandAndAnswersAfterTheWrites) {
    setNames(300, "山田", "太郎", "タロ");
    PendingCall call;
    call.function = nameEntryRequest;
    call.argument = makeIntBlock(300);
    HLOCAL argument = call.argument;
    watchedReturn = &call.returned;
    bool waitingWhileOpen = false;
    Watch watch;
    watch.drive = [&](HWND dialog) {
        waitingWhileOpen = call.returned == 0;
        typeText(dialog, EDIT_NICK, "ロー");
        click(dialog, BTN_OK);
    };
    startWatch(&watch);
    commandWasSent = senderWaited = false;
    startOnEngineThread(&call);
    EXPECT_TRUE(finishCall(&call, 20000));
    endWatch(&watch);
    watchedReturn = nullptr;

    EXPECT_TRUE(watch.found);
    EXPECT_TRUE(commandWasSent) << "the command was posted, not sent";
    EXPECT_TRUE(senderWaited) << "the engine's thread did not wait for the dialog";
    EXPECT_TRUE(waitingWhileOpen) << "the host function answered while the dialog was open";
    EXPECT_EQ(writtenTexts(300), (std::vector<std::string>{"山田", "太郎", "ロー"}));
    for (const Write &write : writes) EXPECT_FALSE(write.requestHadReturned) << "written after the answer";
    EXPECT_EQ(LocalSize(argument) == 0 || argument == call.result, true) << "argument kept";
    ASSERT_NE(call.result, nullptr);
    EXPECT_EQ(LocalSize(call.result), 8u);
    EXPECT_EQ(takeInt(call.result), 0);
}

} // namespace
