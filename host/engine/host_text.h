// The host's own texts are code page 932 (Shift-JIS), whatever the system's ANSI code page: they
// are shown through the Unicode functions after an explicit conversion, and what the player
// types goes back the same way, so that they read right on every system and are byte for byte
// what the ANSI functions give on a Japanese one. File and folder names keep the ANSI functions.
// A system without code page 932 (XP without East Asian support) has neither its tables nor
// Japanese fonts: there the host's own texts are shown in English, other texts by rule
// (host_text_core.h), and typed names go back by rule too.
#pragma once
#include <windows.h>
#include <cstddef>

inline constexpr UINT kTextCodePage = 932;
// Enough for every text the host shows (the version box's is the longest, 1023 bytes at most).
inline constexpr size_t kWideTextCapacity = 1024;

// Whether the system has code page 932, asked each time through the probe (IsValidCodePage
// unless a test sets another; nullptr sets IsValidCodePage again).
using CodePageProbe = BOOL(WINAPI *)(UINT);
bool textCodePageInstalled();
void setCodePageProbe(CodePageProbe probe);

// text (code page 932) as UTF-16 into out, cap units (at least 1): at most cap - 1 of them, the
// rest of a longer text is left off; always NUL-terminated.
void widenText(const char *text, wchar_t *out, size_t cap);

// typed (UTF-16) as code page 932 into out, cap bytes, NUL-terminated, with the conversion the
// ANSI functions make: a character without a form takes its best fit ("é" becomes "e") or else
// "?", one for each UTF-16 unit. False, and out empty, when it does not fit.
bool narrowText(const wchar_t *typed, char *out, size_t cap);

// What a box shows for text: widenText's, or without code page 932 the host text's English
// form (a text of the host's with one "%s" keeps what stands there) or else widenText's.
void boxText(const char *text, wchar_t *out, size_t cap);

// MessageBoxW with the text and caption through boxText.
int showTextBox(HWND owner, const char *text, const char *caption, UINT style);

// What a box shows for text (boxText's) with each "%s" in turn standing for one of the inserts,
// which are UTF-16 as they are: a path, say, that no code page holds whole. A "%s" beyond the
// inserts stands for nothing.
void boxTextWith(const char *text, const wchar_t *const *inserts, size_t count, wchar_t *out, size_t cap);

// MessageBoxW with the text through boxTextWith and the caption through boxText.
int showTextBoxWith(HWND owner, const char *text, const wchar_t *const *inserts, size_t count, const char *caption,
                    UINT style);
