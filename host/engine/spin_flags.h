// Spin flags: 32-bit words, 0 free and 1 taken, that keep the window's thread and the engine's
// calling thread apart. Not recursive, no owner, no time limit.
#pragma once
#include <windows.h>

using SpinFlag = volatile LONG;

void acquireFlag(SpinFlag *flag);
void releaseFlag(SpinFlag *flag);
