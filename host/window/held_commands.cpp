/*
 * Sorts commands by whether they must wait for modal loops to close, and tells when a script's
 * request has outlived its run.
 */
#include "host/window/held_commands.h"

bool heldWhileModal(CommandKind kind) {
    switch (kind) {
    case CommandKind::Exit:
    case CommandKind::Title:
    case CommandKind::LoadSlot:
    case CommandKind::LoadAuto:
    case CommandKind::LoadAutoNth:
    case CommandKind::SaveSlot:
    case CommandKind::ScreenWindow:
    case CommandKind::ScreenFull: return true;
    default: return false;
    }
}

bool requestStale(uint32_t run, uint32_t currentRun) {
    // Run 0 is never stale; a request from run 3 is, once run 4 is current.
    return run != 0 && run != currentRun;
}
