/*
 * Reads single pixels through the whole screen's device context, and compares and prints colours.
 */
#include "screen.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

Rgb screenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// Channels 200 and 208 match, 200 and 209 do not.
bool sameColour(Rgb a, Rgb b) {
    return abs(a.r - b.r) <= 8 && abs(a.g - b.g) <= 8 && abs(a.b - b.b) <= 8;
}

std::string describe(Rgb c) {
    char text[32];
    snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}
