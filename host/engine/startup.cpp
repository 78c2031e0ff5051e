#include "host/engine/startup.h"

HINSTANCE appInstance;
HWND mainWindow;
char scriptName[kPathCapacity];
UINT wheelMessage;

bool depthAccepted(int bitsPerPixel) {
    return bitsPerPixel == 15 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}
