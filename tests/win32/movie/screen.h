// Reading back what is really on the screen, and fixtures of files for the tests.
#pragma once
#include <windows.h>

#include <string>

#include "avi_clip.h"

// The pixel of the screen at (x, y) in screen coordinates.
Rgb screenPixel(int x, int y);
// Within 8 steps per channel: the picture may pass through a colour conversion.
bool sameColour(Rgb a, Rgb b);
std::string describe(Rgb c);
