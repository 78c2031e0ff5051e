/*
 * Holds the single startup record, all zero until the entry writes it.
 */
#include "host/engine/startup.h"

StartupState startupState;

void resetStartupState() {
    startupState = StartupState{};
}
