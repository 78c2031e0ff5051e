// VESK.LOG in the save folder (the program folder when the start ends before there is one):
// one line per event, for a player to send with a report. A log that cannot be written is
// passed by in silence: it changes nothing else and shows no box.
//
// Owner: this unit. Lines come from any thread (a failed save on the engine's thread among
// them), each opened, appended and closed under the log's own lock, so that a crash keeps every
// line before it; nothing here is called per host call, per decoded buffer or per frame. The
// folder is placed on the window's thread at the start; the lines of the start before that are
// held (under the same lock) and written once it is. The lock is a leaf: lines may be written
// under other locks (a system save set aside under systemSaveLock), and nothing is taken under it.
#pragma once
#include <windows.h>

#include "host/engine/host_log_core.h"

// Writes the event with the local time now, or holds it while no folder is placed.
void logEvent(const LogLine &event);
// A line of fixed ASCII text.
void logText(const char *text);

// Where the log goes from now on (a folder path, with or without a final backslash), and the
// lines held until now are written there. Window's thread.
void placeLog(const wchar_t *folder);
// Places the log in the save folder (saveFolder, empty: programFolder) once it is fixed.
void placeLogInSaveFolder(const wchar_t *programFolder);
// Whether a folder is placed.
bool logPlaced();

// A path of the ANSI code page (how every save name is held), as UTF-8.
void logAppendAnsi(LogLine &line, const char *text);
// The system's words for error (as the host's boxes give them) and its number: "error 5: ...".
void logAppendReason(LogLine &line, DWORD error);
// A path of the ANSI code page by its full name (a relative one from the current folder).
void logAppendFullPath(LogLine &line, const char *path);
// A path of the save folder by its full name, as the boxes name it.
void logAppendSavePath(LogLine &line, const char *name);

// The log's full path (empty while none is placed), for tests and the save manager.
void logPath(wchar_t (&out)[MAX_PATH]);
// A fresh process's state, for tests: no folder, nothing held.
void resetHostLog();
