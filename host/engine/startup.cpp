#include "host/engine/startup.h"

HINSTANCE appInstance;
HWND mainWindow;
char scriptName[kPathCapacity];
UINT wheelMessage;
