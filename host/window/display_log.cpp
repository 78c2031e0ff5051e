/*
 * Passes display changes and tests to the system and writes what came of them to the log, along
 * with the modes on offer and the switch asked for. The longer entries are pieced together in a
 * local LogLine and handed to logEvent once complete, so the functions share no state here. Only
 * changeDisplayLogged can alter the display; the others just report.
 */
#include "host/window/display_log.h"

#include "host/engine/command_numbers.h"
#include "host/engine/host_log.h"

namespace {
void appendMode(LogLine &line, uint32_t width, uint32_t height, uint32_t bits, uint32_t frequency) {
    logAppendNumber(line, width);
    logAppend(line, "x");
    logAppendNumber(line, height);
    logAppend(line, "x");
    logAppendNumber(line, bits);
    logAppend(line, " at ");
    logAppendNumber(line, frequency);
    logAppend(line, " Hz");
}

// A result without a name is logged as its number.
void appendResult(LogLine &line, LONG result) {
    if (const char *name = displayChangeName(int32_t(result))) logAppend(line, name);
    else logAppendNumber(line, result);
}
} // namespace

LONG changeDisplayLogged(DEVMODEA *mode, DWORD flags) {
    const LONG result = ChangeDisplaySettingsA(mode, flags);
    // A real change goes on to be logged even when it succeeds.
    if ((flags & CDS_TEST) && result == DISP_CHANGE_SUCCESSFUL) return result;
    LogLine line{};
    logAppend(line, flags & CDS_TEST ? "display test: " : "display change: ");
    if (mode) appendMode(line, mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel, mode->dmDisplayFrequency);
    else logAppend(line, "the registry's mode");
    if (flags & CDS_FULLSCREEN) logAppend(line, ", full screen");
    logAppend(line, ": ");
    appendResult(line, result);
    logEvent(line);
    return result;
}

void logOfferedModes(const DisplayModeInfo *modes, size_t count, const DisplayModeWant &want, int32_t chosen) {
    LogLine line{};
    logAppend(line, "display modes offered at ");
    logAppendNumber(line, want.width);
    logAppend(line, "x");
    logAppendNumber(line, want.height);
    logAppend(line, " (desktop ");
    logAppendNumber(line, want.bitsPerPixel);
    logAppend(line, " bits at ");
    logAppendNumber(line, want.frequency);
    logAppend(line, " Hz):");
    size_t offered = 0;
    for (size_t i = 0; i < count; ++i) {
        const DisplayModeInfo &mode = modes[i];
        if (mode.width != want.width || mode.height != want.height) continue;
        // The count is read before it grows, so two matches read " 16 bits at 60 Hz, 32 bits at 60
        // Hz".
        logAppend(line, offered++ ? ", " : " ");
        logAppendNumber(line, mode.bitsPerPixel);
        logAppend(line, " bits at ");
        logAppendNumber(line, mode.frequency);
        logAppend(line, " Hz");
        // Modes that displayModeWanted turns down are listed without a test result.
        if (displayModeWanted(mode, want)) logAppend(line, mode.testPassed ? " (test passed)" : " (test failed)");
    }
    if (offered == 0) logAppend(line, " none");
    logAppend(line, "; of ");
    logAppendNumber(line, int64_t(count));
    logAppend(line, " modes listed");
    logEvent(line);
    line = LogLine{};
    logAppend(line, "display mode chosen: ");
    // chosen indexes the whole list, not just the matching sizes; a negative or too large index
    // logs as none.
    if (chosen >= 0 && size_t(chosen) < count)
        appendMode(line, modes[chosen].width, modes[chosen].height, modes[chosen].bitsPerPixel,
                   modes[chosen].frequency);
    else logAppend(line, "none, full screen cannot be entered");
    logEvent(line);
}

// Any value but CMD_SCREEN_FULL is logged as the window.
void logScreenSwitchAsked(int32_t mode) {
    logText(mode == CMD_SCREEN_FULL ? "display switch asked: full screen" : "display switch asked: window");
}
