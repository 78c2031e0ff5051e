// Reading the stand-in engine's trace and comparing it with tables of expected lines, in the
// manner of Wine's message-sequence tests: a constant table of expectations per case and one
// comparison routine that reports where the trace left the table.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Flags of an expected entry.
enum : unsigned {
    TRACE_OPTIONAL = 1, // the line may be missing
    TRACE_REPEAT = 2,   // any number of such lines, none included
};

// One expected line. In the pattern '*' stands for any run of characters (none included)
// and '?' for any one character; everything else must match exactly.
struct TraceEntry {
    const char *pattern;
    unsigned flags = 0;
};

// The lines of a trace file without their line ends; none when it is missing.
std::vector<std::string> readTrace(const std::string &path);
// The lines that begin with prefix ("OXM_" keeps the host's calls).
std::vector<std::string> traceWhere(const std::vector<std::string> &lines, const char *prefix);
// The lines from the first one that matches pattern to the end; none when none matches.
std::vector<std::string> traceFrom(const std::vector<std::string> &lines, const char *pattern);
// How many lines match pattern.
size_t traceCount(const std::vector<std::string> &lines, const char *pattern);
bool traceMatches(const std::string &line, const char *pattern);

// Compares the whole of lines with the table. Empty when they agree, otherwise a description
// of the first disagreement: the entry expected and the line found at the point where the
// best match failed.
std::string compareTrace(const std::vector<std::string> &lines, const TraceEntry *table, size_t count);

// Reports a disagreement as a test failure at file and line (those of the caller's check).
void checkTrace(const char *file, int line, const std::vector<std::string> &lines, const TraceEntry *table,
                size_t count);
template <size_t N>
void checkTraceTable(const char *file, int line, const std::vector<std::string> &lines, const TraceEntry (&table)[N]) {
    checkTrace(file, line, lines, table, N);
}
inline void checkTraceTable(const char *file, int line, const std::vector<std::string> &lines,
                            const std::vector<TraceEntry> &table) {
    checkTrace(file, line, lines, table.data(), table.size());
}
#define CHECK_TRACE(lines, table) checkTraceTable(__FILE__, __LINE__, (lines), (table))

// Waits up to timeoutMs for a line matching pattern to appear in the file; its lines then.
std::vector<std::string> waitForTrace(const std::string &path, const char *pattern, unsigned timeoutMs);
