// The running script: one at a time, on a thread of the engine's own, each start a run with
// the next run number. In strict mode a worker thread makes some of the host calls.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// Reads and parses the script file from the current folder and starts it; a script already
// running is stopped first. False (with a trace line) when it cannot be read or parsed.
bool startScript(const char *name);
// Stops the script and returns once its thread has ended. On the window's thread the
// messages sent to it keep being handled meanwhile, so a host function that sends to the
// window cannot block the stop. Strict: a plain wait of at most the stop limit, after which
// the run is abandoned to end by itself. Called on one of the engine's threads (inside a host
// function) it only asks for the stop.
void stopScript();
// Strict mode's worker: made at OXM_Initialize, ended at OXM_Finalize.
void startWorker();
void endWorker();
// The engine's own threads that still run: the runs' and the workers'.
std::vector<DWORD> engineThreads();
// Pause and resume between statements; nested pauses need as many resumes.
void suspendScript();
void resumeScript();
void resetScriptState();

// What the host last passed to OXM_ChangeSoundStatus and OXM_ChangeDisplayStatus.
extern volatile uint32_t soundStatus;
extern volatile uint32_t displayStatus;
