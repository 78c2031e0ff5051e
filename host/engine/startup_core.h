// The entry's decisions that need no window. Pure: no windows.h.
#pragma once

// Whether a screen of this many bits per pixel can run the game: 15, 16, 24 or 32.
bool depthAccepted(int bitsPerPixel);
