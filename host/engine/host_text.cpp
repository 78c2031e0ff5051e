/*
 * Turns the host's code page 932 texts into UTF-16 for message boxes, and typed UTF-16 back into
 * code page 932. Each conversion first asks codePageProbe whether the system has the code page; if
 * not, it falls back on the rule-based functions of host_text_core.h. For boxes, boxText tries the
 * table of English forms before that fallback, and boxTextWith fills in the holes only after
 * boxText has chosen the language. The probe is the only state that changes here, and replacing it
 * affects the next call at once.
 */
#include "host/engine/host_text.h"

#include "host/engine/host_text_core.h"

#include <cstring>
#include <cwchar>

namespace {
CodePageProbe codePageProbe = IsValidCodePage;

// Every text that the host shows in a box, with its English form for systems without code
// page 932 (tests/native/host_texts.py fails on a text of the host's that is missing here).
struct EnglishText {
    // Compared byte for byte with the text a caller passes, so it must match that text exactly,
    // line breaks included.
    const char *japanese;
    // Must have as many "%s" as the Japanese text, in the same order: englishText uses the
    // position of the first without a null check, and boxTextWith fills them by position.
    const wchar_t *english;
};
const EnglishText kEnglishTexts[] = {
    {"エラー", L"Error"},
    {"確認", L"Confirm"},
    {"終了確認", L"Quit"},
    {"バージョン情報", L"Version"},
    {"終了しますか？", L"Quit the game?"},
    {"タイトルへ戻りますか？", L"Return to the title?"},
    {"上書きしてよろしいですか？", L"Overwrite this save?"},
    {"OXM.DLLの初期化に失敗しました", L"OXM.DLL could not be initialized."},
    {"OXM.DLLに関数 %s が見つかりません", L"OXM.DLL has no function %s."},
    {"%s を読み込めませんでした。\n%s", L"%s could not be loaded.\n%s"},
    {"%s に関数 %s が見つかりません。\n%s", L"%s has no function %s.\n%s"},
    {"%s に移動できませんでした。\n%s", L"The game could not work in %s.\n%s"},
    {"システムデータを保存できませんでした。", L"The system data could not be saved."},
    {"スロット%sのセーブデータを保存できませんでした。", L"The game in slot %s could not be saved."},
    {"オートセーブ（%s）を保存できませんでした。", L"Autosave %s could not be saved."},
    {"スロット%sの画像を保存できませんでした。", L"The picture of slot %s could not be saved."},
    {"設定を保存できませんでした。", L"The settings could not be saved."},
    {"ファイルを保存できませんでした。", L"A file could not be saved."},
    {"システムデータを読み込めませんでした。", L"The system data could not be read."},
    {"%s に保存したシステムデータを読み込みました。", L"The system data saved on %s was loaded instead."},
    {"エラー番号 %s", L"Error %s"},
    {"同じ名前のフォルダーがあるため、書き込めません。", L"A folder of this name is in the way."},
    {"この状態が続く間、設定とセーブデータは保存されません。このことは今後表示しません。",
     L"While this lasts, settings and saved games are not kept. This is not shown again."},
    {"このフォルダーがある間、このデータは保存されません。このことは今後表示しません。",
     L"While this folder is there, this data is not kept. This is not shown again."},
    {"次に起動するまで、このデータは保存されません。このことは今後表示しません。",
     L"Until the game is started again, this data is not kept. This is not shown again."},
    {"画面モードが256色以下では実行できません。画面のプロパティで32,768色以上に変更して下さい",
     L"The game cannot run with 256 colours or fewer. Set the display to 32,768 colours or more in "
     L"the display properties."},
};

// Needs used below cap, so cap is at least 1. What does not fit is dropped without a sign to the
// caller, and out stays terminated; with cap 1024 and used 1020, three more units go in.
void append(wchar_t *out, size_t cap, size_t &used, const wchar_t *text, size_t length) {
    const size_t room = cap - 1 - used;
    if (length > room) length = room;
    wmemcpy(out + used, text, length);
    used += length;
    out[used] = 0;
}

// The English form of text when it is one of the host's, with what stands at its "%s".
bool englishText(const char *text, wchar_t *out, size_t cap) {
    for (const EnglishText &entry : kEnglishTexts) {
        // Only the first hole is a wildcard; a second "%s" belongs to the tail and must stand in
        // the text literally. No trail byte of code page 932 is as low as "%", so the search
        // cannot hit the middle of a double-byte character.
        const char *hole = strstr(entry.japanese, "%s");
        if (!hole) {
            if (strcmp(text, entry.japanese) != 0) continue;
            out[0] = 0;
            size_t used = 0;
            append(out, cap, used, entry.english, wcslen(entry.english));
            return true;
        }
        // The text matches when it starts with the head and ends with the tail. "エラー番号 5" has an
        // empty tail, so "5" is the middle and the result is "Error 5". The length test comes
        // first: it keeps head and tail from overlapping and the tail's start from falling before
        // the text.
        const size_t head = size_t(hole - entry.japanese), tail = strlen(hole + 2), length = strlen(text);
        if (length < head + tail || strncmp(text, entry.japanese, head) != 0 ||
            strcmp(text + length - tail, hole + 2) != 0)
            continue;
        const wchar_t *englishHole = wcsstr(entry.english, L"%s");
        char middle[kWideTextCapacity];
        const size_t middleLength = length - head - tail < sizeof middle ? length - head - tail : sizeof middle - 1;
        memcpy(middle, text + head, middleLength);
        middle[middleLength] = 0;
        wchar_t wideMiddle[kWideTextCapacity];
        // boxText comes here only without code page 932, so the middle is widened by rule and a
        // double-byte character in it becomes "?". A middle that is itself "%s" passes through
        // unchanged, which leaves the hole open for boxTextWith.
        widenText(middle, wideMiddle, kWideTextCapacity);
        out[0] = 0;
        size_t used = 0;
        append(out, cap, used, entry.english, size_t(englishHole - entry.english));
        append(out, cap, used, wideMiddle, wcslen(wideMiddle));
        append(out, cap, used, englishHole + 2, wcslen(englishHole + 2));
        return true;
    }
    return false;
}
} // namespace

bool textCodePageInstalled() {
    return codePageProbe(kTextCodePage) != FALSE;
}

void setCodePageProbe(CodePageProbe probe) {
    // The pointer is never null, so textCodePageInstalled can call it unchecked.
    codePageProbe = probe ? probe : IsValidCodePage;
}

void widenText(const char *text, wchar_t *out, size_t cap) {
    if (cap == 0) return;
    out[0] = 0;
    // The limit counts bytes. Code page 932 gives at most one UTF-16 unit for each byte, so cap -
    // 1 bytes cannot overrun cap - 1 units.
    const size_t length = strnlen(text, cap - 1);
    // MultiByteToWideChar treats a length of 0 as an error; out is already empty.
    if (length == 0) return;
    if (!textCodePageInstalled()) {
        // The rule-based functions work on uint16_t, a type distinct from wchar_t, hence the
        // buffer and the copy unit by unit.
        uint16_t units[kWideTextCapacity];
        const size_t room = cap < kWideTextCapacity ? cap : kWideTextCapacity;
        widenWithoutTables(text, units, room);
        size_t n = 0;
        for (; units[n]; ++n) out[n] = wchar_t(units[n]);
        out[n] = 0;
        return;
    }
    // Flags 0: what MessageBoxA and SetDlgItemTextA do with the ANSI code page.
    const int units = MultiByteToWideChar(kTextCodePage, 0, text, int(length), out, int(cap - 1));
    // With an explicit length the call writes no NUL, so it is added here; a failed call returns 0
    // and leaves out empty.
    out[units > 0 ? units : 0] = 0;
}

bool narrowText(const wchar_t *typed, char *out, size_t cap) {
    if (cap == 0) return false;
    if (!textCodePageInstalled()) {
        uint16_t units[kWideTextCapacity];
        size_t n = 0;
        // One slot stays free for the NUL.
        for (; typed[n] && n + 1 < kWideTextCapacity; ++n) units[n] = uint16_t(typed[n]);
        units[n] = 0;
        return narrowWithoutTables(units, out, cap);
    }
    // No default character of our own and no flags: what GetDlgItemTextA does.
    if (WideCharToMultiByte(kTextCodePage, 0, typed, -1, out, int(cap), nullptr, nullptr) > 0) return true;
    // A failed call may have left part of the text in out. An empty typed text does not come here:
    // the length -1 counts the NUL, so its result is 1.
    out[0] = 0;
    return false;
}

void boxText(const char *text, wchar_t *out, size_t cap) {
    if (cap == 0) return;
    // With the code page installed the table is not searched, and the Japanese text is shown.
    if (!textCodePageInstalled() && englishText(text, out, cap)) return;
    widenText(text, out, cap);
}

int showTextBox(HWND owner, const char *text, const char *caption, UINT style) {
    wchar_t wideText[kWideTextCapacity], wideCaption[kWideTextCapacity];
    boxText(text, wideText, kWideTextCapacity);
    boxText(caption, wideCaption, kWideTextCapacity);
    return MessageBoxW(owner, wideText, wideCaption, style);
}

void boxTextWith(const char *text, const wchar_t *const *inserts, size_t count, wchar_t *out, size_t cap) {
    if (cap == 0) return;
    // The text's holes survive boxText: its English form keeps what stands at the first.
    wchar_t pattern[kWideTextCapacity];
    // The template goes in with its holes unfilled, because a table entry with two holes matches
    // only while the second is still a literal "%s".
    boxText(text, pattern, kWideTextCapacity);
    size_t used = 0, taken = 0;
    out[0] = 0;
    // The scan runs over pattern, never over out, so a "%s" inside an insert, such as a folder's
    // name, is shown as it is and takes no other insert.
    for (const wchar_t *at = pattern; *at;) {
        const wchar_t *hole = wcsstr(at, L"%s");
        const wchar_t *end = hole ? hole : at + wcslen(at);
        append(out, cap, used, at, size_t(end - at));
        if (!hole) break;
        // Holes past count add nothing, but the text around them is still copied.
        if (taken < count) append(out, cap, used, inserts[taken], wcslen(inserts[taken]));
        ++taken;
        at = hole + 2;
    }
}

int showTextBoxWith(HWND owner, const char *text, const wchar_t *const *inserts, size_t count, const char *caption,
                    UINT style) {
    wchar_t wideText[kWideTextCapacity], wideCaption[kWideTextCapacity];
    boxTextWith(text, inserts, count, wideText, kWideTextCapacity);
    // The caption gets no inserts; it is looked up in the table on its own, so "エラー" becomes
    // "Error" whatever the text is.
    boxText(caption, wideCaption, kWideTextCapacity);
    return MessageBoxW(owner, wideText, wideCaption, style);
}
