/*
 * The exchange tests and takes the flag in one step, so one thread wins.
 */
#include "host/engine/spin_flags.h"

volatile LONG spinFlagWaits = 0;

void acquireFlag(SpinFlag *flag) {
    while (InterlockedExchange(flag, 1) == 1) {
        InterlockedIncrement(&spinFlagWaits);
        Sleep(1);
    }
}

void releaseFlag(SpinFlag *flag) {
    InterlockedExchange(flag, 0);
}
