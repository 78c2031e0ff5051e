// The engine's trace: one line per operation the host called, per host function the script
// called, and per script event, appended to the file that OXM_TRACE names.
#pragma once
#include <cstdint>
#include <string>

// The named mutex that every process appending to a trace file holds while it appends (tests
// add lines of their own): Wine's appends from two processes at once can overwrite each other.
inline constexpr char kTraceAppendMutex[] = "vesk-oxm-trace-append";

// Appends the line and a line feed; does nothing when OXM_TRACE is not set. Safe from any thread.
void traceLine(const std::string &line);
// printf-style form of traceLine.
void traceFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A text as the trace writes it: its bytes between double quotes, control bytes as \xNN.
std::string traceText(const char *text);
std::string traceText(const std::string &text);
// A handle or address: 0x and eight hex digits, or null.
std::string traceHandle(const void *handle);
