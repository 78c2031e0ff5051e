// VESK.LOG, the host's record of what happened for the game's makers: the text of its lines,
// the rule that keeps it small, and the names of the system's codes it gives. Pure: no
// windows.h; host_log.cpp writes the lines.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/engine/paths.h"
#include "host/engine/save_folder_core.h"

inline constexpr char kLogName[] = "VESK.LOG";
inline constexpr char kOldLogName[] = "VESK.LOG.1";
// The log never grows past this: the line that would pass it first moves the log to kOldLogName
// (over the one before), and starts a new one.
inline constexpr uint64_t kLogCapacity = 256 * 1024;
// One event's text at most; a longer one is cut where a character ends.
inline constexpr size_t kLogLineCapacity = 1024;

// One event's text in UTF-8, built by the appends below; a line break never gets into it.
struct LogLine {
    char text[kLogLineCapacity];
    size_t length;
    bool cut; // a character did not fit: nothing more is appended, so the line ends where it was cut
};

// Appends UTF-8 text as far as it fits whole characters (then the line is cut); line breaks, tabs and other control
// characters become spaces, so that one event stays one line.
void logAppend(LogLine &line, const char *utf8);
// UTF-16 (or, where wchar_t is 32 bits, UTF-32) text as UTF-8; a lone surrogate becomes U+FFFD.
void logAppendWide(LogLine &line, const wchar_t *text);
void logAppendNumber(LogLine &line, int64_t value);
// "0x" and eight hexadecimal digits, as HRESULTs and status words are written.
void logAppendHex(LogLine &line, uint32_t value);

// The local time of an event.
struct LogClock {
    int year, month, day, hour, minute, second, millisecond;
};
// "2027-01-03 13:44:37.123 " followed by the event and "\r\n" (Notepad of XP knows no other line
// end) into out; the length written, 0 when it does not fit cap.
size_t formatLogLine(const LogClock &clock, const LogLine &event, char *out, size_t cap);

// Whether a log of size bytes moves aside before adding bytes are appended: when they would take
// it past capacity, unless it is empty (a line longer than the whole log is cut, not rotated).
bool logMustRotate(uint64_t size, size_t adding, uint64_t capacity = kLogCapacity);

// The name of a result of ChangeDisplaySettings ("DISP_CHANGE_BADMODE"), or null for a value
// that has none.
const char *displayChangeName(int32_t result);

// Why a candidate folder of the saves was passed by (FolderCandidate), in a few words.
const char *folderSkipText(FolderSkip skip);
// Why the save folder is the one it is, in a few words.
const char *folderReasonText(FolderReason reason);
// The step of a replacing write that failed ("create", "move"), in one word.
const char *writeStepName(WriteStep step);
