// The one recorder of the Win32 tests' fake engines: every operation a fake is asked is one
// line of its name and arguments ("OXM_StopScript", "OXM_StartScript \"SYSTEM.OXM\"",
// "OXM_ChangeSoundStatus 0x10000007", "OXM_GetExternalVariables 4352 5120 1"), so that what a
// fake saw is read with the same trace functions and CHECK_TRACE tables as the stand-in's
// trace. The lines are not the stand-in's: they carry no results ("-> ...") and a block's size
// is left out of OXM_SetExternalVariables. Any thread.
#pragma once
#include <string>
#include <vector>

#include "host/engine/oxm_api.h"

void recordEngineCall(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::vector<std::string> recordedEngineCalls();
void clearRecordedEngineCalls();

// An engine binding whose every operation records its line and answers nothing (no block, no
// display window, a zero version record). Suites replace the operations whose answers matter
// to them with their own, which record through recordEngineCall too.
EngineBinding recordingEngine();
