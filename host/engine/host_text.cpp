#include "host/engine/host_text.h"

#include <cstring>

void widenText(const char *text, wchar_t *out, size_t cap) {
    if (cap == 0) return;
    out[0] = 0;
    const size_t length = strnlen(text, cap - 1);
    if (length == 0) return;
    // Flags 0: what MessageBoxA and SetDlgItemTextA do with the ANSI code page.
    const int units = MultiByteToWideChar(kTextCodePage, 0, text, int(length), out, int(cap - 1));
    out[units > 0 ? units : 0] = 0;
}

bool narrowText(const wchar_t *typed, char *out, size_t cap) {
    if (cap == 0) return false;
    // No default character of our own and no flags: what GetDlgItemTextA does.
    if (WideCharToMultiByte(kTextCodePage, 0, typed, -1, out, int(cap), nullptr, nullptr) > 0) return true;
    out[0] = 0;
    return false;
}

int showTextBox(HWND owner, const char *text, const char *caption, UINT style) {
    wchar_t wideText[kWideTextCapacity], wideCaption[kWideTextCapacity];
    widenText(text, wideText, kWideTextCapacity);
    widenText(caption, wideCaption, kWideTextCapacity);
    return MessageBoxW(owner, wideText, wideCaption, style);
}
