// Writes of save files that failed, told to the player in a host box once for each cause: a
// folder that cannot be written fails every start, option and save for one reason, and is told
// once until a write into it goes through again. A failure may happen on either thread and
// inside a stop of the script, where no box may open: it waits here until the window's thread
// can show it (after the stop, after the modal loop open then, or at exit once the engine is
// finalised).
#pragma once
#include <windows.h>
#include <cstddef>

#include "host/engine/save_failures_core.h"
#include "host/engine/save_path.h"

// Posted to the main window when a failure waits to be shown.
inline constexpr UINT kShowSaveFailuresMessage = WM_APP + 3;

// Any thread: keeps the failure of name (a file of the save folder) for the reason error, unless
// the same cause has been told in this run. blocker: the folder in the way (blocked).
void reportSaveFailure(const char *name, DWORD error, FailureCause cause = FailureCause::folder,
                       const char *blocker = "");
// Any thread: keeps the notice that the system save name could not be read and that its earlier
// copy, written at earlierTime, was loaded instead.
void reportRestoredSave(const char *name, const FILETIME &earlierTime);
// Window's thread: the Windows session is ending. No box opens from now on (it would hold up the
// shutdown); what fails meanwhile is not told.
void silenceSaveFailures();
// Replaces name in the save folder with the parts (writeFileReplacing) and reports a failure;
// a write that goes through makes the next failure in the folder worth telling again.
// lastWrite: the file's last-write time to keep (a copy of an earlier file), or null for now.
bool writeSaveFile(const char *name, const ByteSpan *parts, size_t count, const FILETIME *lastWrite = nullptr);

// Window's thread: shows the waiting failures one box each, unless a modal loop is open or a
// stop is under way; they then wait for the loop to close (kReleaseHeldMessage) or the stop to
// end.
void showSaveFailures(HWND owner);
// Posts kShowSaveFailuresMessage when failures wait (after a stop, which kept them).
void postSaveFailures();
// Window's thread, after the message loop: what is still waiting, in boxes without an owner.
void showSaveFailuresAtExit();

// For tests: the failures waiting, oldest first, and a fresh process's state.
SaveFailures waitingSaveFailures();
void resetSaveFailures();
// The box's text for a failure, as shown (UTF-16).
void saveFailureText(const SaveFailure &failure, wchar_t *out, size_t cap);
