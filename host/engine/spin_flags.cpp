#include "host/engine/spin_flags.h"

void acquireFlag(SpinFlag *flag) {
    while (InterlockedExchange(flag, 1) == 1) Sleep(1);
}

void releaseFlag(SpinFlag *flag) {
    InterlockedExchange(flag, 0);
}
