// The running script: one at a time, on a thread of the engine's own.
#pragma once
#include <cstdint>

// Reads and parses the script file from the current folder and starts it; a script already
// running is stopped first. False (with a trace line) when it cannot be read or parsed.
bool startScript(const char *name);
// Stops the script and returns once its thread has ended. On the window's thread the
// messages sent to it keep being handled meanwhile, so a host function that sends to the
// window cannot block the stop. Called on the script's own thread it only asks for the stop.
void stopScript();
// Pause and resume between statements; nested pauses need as many resumes.
void suspendScript();
void resumeScript();
void resetScriptState();

// What the host last passed to OXM_ChangeSoundStatus and OXM_ChangeDisplayStatus.
extern volatile uint32_t soundStatus;
extern volatile uint32_t displayStatus;
