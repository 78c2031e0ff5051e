#include "host/window/name_entry.h"

#include "host/engine/game_facts.h"
#include "host/engine/host_text.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/engine/command_numbers.h"
#include "host/resources/resource_ids.h"
#include "host/window/name_entry_core.h"

#include <cstring>
#include <cwchar>
#include <iterator>

NameEntryState nameEntryState;

void resetNameEntryState() {
    nameEntryState = NameEntryState{};
}

namespace {
constexpr WPARAM BTN_OK = RES_NAME_OK;
constexpr WPARAM BTN_CANCEL = RES_NAME_CANCEL;
constexpr int EDIT_FAMILY_NAME = RES_NAME_FAMILY;
constexpr int EDIT_GIVEN_NAME = RES_NAME_GIVEN;
constexpr int EDIT_NICKNAME = RES_NAME_NICKNAME;
// What the dialog keeps of a field: 31 bytes and the NUL, cut where a character ends. The
// field is read whole enough to cut it there: 63 UTF-16 units make at least 63 bytes.
constexpr size_t kFieldCapacity = 32;
constexpr int kFieldReadCapacity = 64;
// Every unit of a field takes at most two bytes in code page 932.
constexpr size_t kFieldBytesCapacity = 2 * kFieldReadCapacity;

constexpr int kFieldControls[] = {EDIT_FAMILY_NAME, EDIT_GIVEN_NAME, EDIT_NICKNAME};
constexpr size_t kFieldCount = std::size(kFieldControls);
constexpr size_t kTextCapacity = sizeof nameEntryState.familyName;

// One dialog's own texts: a dialog opened while another is open (a script's name entry over
// one posted from outside, or two script threads at once) never shares them.
struct DialogTexts {
    char texts[kFieldCount][kTextCapacity];
    // What each field showed when the dialog opened: without code page 932 a field left as it
    // was keeps the engine's bytes, which "?" cannot give back.
    wchar_t shown[kFieldCount][kTextCapacity];
};

char *carriedText(size_t field) {
    char *const texts[] = {nameEntryState.familyName, nameEntryState.givenName, nameEntryState.nickname};
    return texts[field];
}

DialogTexts *textsOf(HWND dialog) {
    return reinterpret_cast<DialogTexts *>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The caption and labels in English where code page 932 and its fonts are missing; each label
// takes its field's width (the two lines the width of all three), which the English words need.
struct Label {
    int control;
    int field; // 0: the line across the dialog
    const wchar_t *text;
};
const Label kEnglishLabels[] = {
    {RES_LABEL_FAMILY, EDIT_FAMILY_NAME, L"Family"},      {RES_LABEL_GIVEN, EDIT_GIVEN_NAME, L"Given"},
    {RES_LABEL_NICKNAME, EDIT_NICKNAME, L"Nickname"},     {RES_LABEL_ASK, 0, L"Type the hero's names and nickname."},
    {RES_LABEL_LIMIT, 0, L"(3 characters each at most)"},
};
constexpr wchar_t kEnglishCaption[] = L"Zovanna! - Name entry";
constexpr wchar_t kEnglishCancel[] = L"Cancel";

RECT placeOf(HWND dialog, int control) {
    RECT place;
    GetWindowRect(GetDlgItem(dialog, control), &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&place), 2);
    return place;
}

void showEnglishTexts(HWND dialog) {
    SetWindowTextW(dialog, kEnglishCaption);
    SetDlgItemTextW(dialog, int(BTN_CANCEL), kEnglishCancel);
    const LONG left = placeOf(dialog, EDIT_FAMILY_NAME).left, right = placeOf(dialog, EDIT_NICKNAME).right;
    for (const Label &label : kEnglishLabels) {
        RECT place = placeOf(dialog, label.control);
        const RECT across = label.field ? placeOf(dialog, label.field) : RECT{left, 0, right, 0};
        MoveWindow(GetDlgItem(dialog, label.control), across.left, place.top, across.right - across.left,
                   place.bottom - place.top, FALSE);
        SetDlgItemTextW(dialog, label.control, label.text);
    }
}

// A variable that gives no text keeps the buffer's earlier text. The engine may give up to
// 255 bytes; the buffer keeps 63 of them, never half a double-byte character.
void takeVariable(int32_t index, char *buffer) {
    const VariableText variable = getStringVariable(index);
    if (variable.present) keepNameText(variable.text, buffer, kTextCapacity);
}

BOOL onInitDialog(HWND dialog, DialogTexts *own) {
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(own));
    RECT main, place;
    GetWindowRect(startupState.mainWindow, &main);
    GetWindowRect(dialog, &place);
    const LONG width = place.right - place.left, height = place.bottom - place.top;
    // Centred on an area of the game's size from the main window's outer top-left corner.
    const LONG left = main.left + (kScreenWidth - width) / 2, top = main.top + (kScreenHeight - height) / 2;
    // A main window dragged partly off its monitor would put the dialog where the player
    // cannot reach its fields or buttons: it is kept inside that monitor's work area.
    ScreenBox box{left, top, left + width, top + height};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(startupState.mainWindow, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT &work = monitor.rcWork;
        box = keepInsideArea(box, ScreenBox{work.left, work.top, work.right, work.bottom});
    }
    MoveWindow(dialog, box.left, box.top, width, height, TRUE);
    // The texts are code page 932 whatever the system's code page: shown as Unicode.
    for (size_t n = 0; own && n < kFieldCount; ++n) {
        widenText(own->texts[n], own->shown[n], kTextCapacity);
        SetDlgItemTextW(dialog, kFieldControls[n], own->shown[n]);
    }
    if (!textCodePageInstalled()) showEnglishTexts(dialog);
    return TRUE; // the focus goes to the first tab stop, the OK button
}
} // namespace

LRESULT RunNameEntry(int32_t index) {
    // During a stop the script that asked is the one being stopped: no dialog and nothing
    // written, as if it were cancelled. The dialog is a modal loop of the host's, so that no
    // restart runs while the script waits for its answer.
    if (!nameEntryIndexAccepted(index) || !enterModalLoop()) return 0;
    // The texts carried over from the last dialog, then the engine's.
    DialogTexts own{};
    for (size_t n = 0; n < kFieldCount; ++n) {
        memcpy(own.texts[n], carriedText(n), kTextCapacity);
        takeVariable(index + int32_t(n), own.texts[n]);
    }
    // A Unicode dialog, so that its caption, labels and fields read right on every system.
    DialogBoxParamW(startupState.appInstance, L"VESK_DIALOG", startupState.mainWindow, NameEntryDialogProc,
                    reinterpret_cast<LPARAM>(&own));
    // Cancel writes back what was read, OK what was typed; the next dialog starts from them.
    for (size_t n = 0; n < kFieldCount; ++n) {
        putStringVariable(index + int32_t(n), own.texts[n]);
        memcpy(carriedText(n), own.texts[n], kTextCapacity);
    }
    leaveModalLoop();
    return 0;
}

INT_PTR CALLBACK NameEntryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return onInitDialog(dialog, reinterpret_cast<DialogTexts *>(lParam));
    case WM_COMMAND:
        if (wParam == BTN_OK) {
            DialogTexts *own = textsOf(dialog);
            const bool byRule = !textCodePageInstalled();
            for (size_t n = 0; own && n < kFieldCount; ++n) {
                wchar_t typed[kFieldReadCapacity] = {};
                GetDlgItemTextW(dialog, kFieldControls[n], typed, kFieldReadCapacity);
                if (byRule && wcscmp(typed, own->shown[n]) == 0) continue;
                char bytes[kFieldBytesCapacity + 1];
                narrowText(typed, bytes, sizeof bytes);
                keepNameText(bytes, own->texts[n], kFieldCapacity);
            }
            wakeOuterLoop();
            EndDialog(dialog, 1);
        } else if (wParam == BTN_CANCEL) {
            wakeOuterLoop();
            EndDialog(dialog, 1);
        }
        // Anything else, IDCANCEL from Esc and the close button among it, leaves it open.
        return TRUE;
    default: return FALSE;
    }
}

HLOCAL __cdecl nameEntryRequest(HLOCAL argument) {
    const int32_t index = takeInt(argument);
    // Variables past the largest index cannot be named: refused without a dialog.
    if (!nameEntryIndexAccepted(index)) return makeIntBlock(-1);
    while (SendMessageA(startupState.mainWindow, WM_COMMAND, CMD_NAME_ENTRY, index) == kNameEntryAfterDrop)
        waitForDrop();
    return makeIntBlock(0);
}
