// Spin flags: 32-bit words, 0 free and 1 taken, that keep the window's thread and the engine's
// calling thread apart. Not recursive, no owner, no time limit.
#pragma once
#include <windows.h>

using SpinFlag = volatile LONG;

void acquireFlag(SpinFlag *flag);
// Waits that found a flag taken, counted so that a test can see a thread wait on one.
// Any thread; only ever incremented.
extern volatile LONG spinFlagWaits;
void releaseFlag(SpinFlag *flag);
