/*
 * Reads a trace file into lines and checks them against a table of wildcard patterns. traceMatches
 * decides a single line, and the filters, the counting and compareTrace build on it. compareTrace
 * first settles whether the whole trace fits the table, and on a mismatch walks it again to word
 * the report, which checkTrace turns into a test failure.
 */
#include "tests/harness/trace.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/harness/wait.h"

std::vector<std::string> readTrace(const std::string &path) {
    std::vector<std::string> lines;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return lines;
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    fclose(file);
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        // A last line without a line end is still kept, so a trace read while it is being written
        // can end in a partial line.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> traceWhere(const std::vector<std::string> &lines, const char *prefix) {
    std::vector<std::string> kept;
    for (const std::string &line : lines)
        if (line.compare(0, strlen(prefix), prefix) == 0) kept.push_back(line);
    return kept;
}

std::vector<std::string> traceFrom(const std::vector<std::string> &lines, const char *pattern) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (traceMatches(lines[i], pattern))
            return std::vector<std::string>(lines.begin() + std::ptrdiff_t(i), lines.end());
    return {};
}

size_t traceCount(const std::vector<std::string> &lines, const char *pattern) {
    size_t count = 0;
    for (const std::string &line : lines) count += traceMatches(line, pattern);
    return count;
}

// The whole line has to match, not a part of it. For "abbc" against "a*bc", the star first takes
// nothing, "b" fits, then "c" fails on the second "b"; the star is widened to take one "b" and the
// rest fits.
bool traceMatches(const std::string &line, const char *pattern) {
    // Glob matching with the last star as the only backtracking point.
    size_t l = 0, p = 0, starP = std::string::npos, starL = 0;
    size_t patternLength = strlen(pattern);
    while (l < line.size()) {
        if (p < patternLength && (pattern[p] == '?' || pattern[p] == line[l])) {
            ++l;
            ++p;
        } else if (p < patternLength && pattern[p] == '*') {
            starP = p++;
            starL = l;
        } else if (starP != std::string::npos) {
            // Goes back to just after the star and lets it swallow one more character. Earlier
            // stars need no retry, as the latest one can absorb whatever they would have.
            p = starP + 1;
            l = ++starL;
        } else {
            return false;
        }
    }
    while (p < patternLength && pattern[p] == '*') ++p;
    return p == patternLength;
}

std::string compareTrace(const std::vector<std::string> &lines, const TraceEntry *table, size_t count) {
    // reach[e][l]: entries from e on can match lines from l on. Filled backwards.
    const size_t L = lines.size();
    // The extra row and column stand for the table's end and the trace's end; the corner where
    // both end is the one match given from the start.
    std::vector<std::vector<char>> reach(count + 1, std::vector<char>(L + 1, 0));
    reach[count][L] = 1;
    for (size_t e = count; e-- > 0;) {
        for (size_t l = L + 1; l-- > 0;) {
            bool fits = l < L && traceMatches(lines[l], table[e].pattern);
            bool ok;
            // A repeated entry either ends here or takes this line and stays; with both flags set,
            // repeat decides.
            if (table[e].flags & TRACE_REPEAT) ok = reach[e + 1][l] || (fits && reach[e][l + 1]);
            else if (table[e].flags & TRACE_OPTIONAL) ok = reach[e + 1][l] || (fits && reach[e + 1][l + 1]);
            else ok = fits && reach[e + 1][l + 1];
            reach[e][l] = ok;
        }
    }
    if (reach[0][0]) return {};

    // Follow the matches as far as they go, preferring to consume lines, to find the point of
    // disagreement to report.
    size_t e = 0, l = 0;
    // Each pass advances the entry, the line or both, so the walk ends. Once the lines run out
    // nothing fits, and optional or repeated entries are stepped over until a required one stops
    // it.
    while (e < count) {
        bool fits = l < L && traceMatches(lines[l], table[e].pattern);
        if (fits && (table[e].flags & TRACE_REPEAT)) ++l;
        else if (fits) ++e, ++l;
        else if (table[e].flags & (TRACE_REPEAT | TRACE_OPTIONAL)) ++e;
        else break;
    }
    char where[64];
    std::string message;
    if (e < count) {
        snprintf(where, sizeof where, "entry %u of %u", unsigned(e), unsigned(count));
        message = std::string(where) + " expected \"" + table[e].pattern + "\", ";
    } else {
        // Lines must remain in this case, since a walk that used up both table and trace would
        // have been a match above.
        message = "table ended, ";
    }
    if (l < L) {
        snprintf(where, sizeof where, "line %u of %u", unsigned(l), unsigned(L));
        message += std::string(where) + " is \"" + lines[l] + "\"";
    } else {
        message += "trace ended";
    }
    message += "\ntrace:";
    for (size_t i = 0; i < L; ++i) message += "\n  " + std::to_string(i) + ": " + lines[i];
    return message;
}

void checkTrace(const char *file, int line, const std::vector<std::string> &lines, const TraceEntry *table,
                size_t count) {
    std::string message = compareTrace(lines, table, count);
    if (!message.empty()) ADD_FAILURE_AT(file, line) << message;
}

// On a timeout the lines of the last read come back all the same, so the caller has to check for
// the line it wanted.
std::vector<std::string> waitForTrace(const std::string &path, const char *pattern, unsigned timeoutMs) {
    std::vector<std::string> lines;
    waitUntil(
        [&] {
            lines = readTrace(path);
            return traceCount(lines, pattern) > 0;
        },
        timeoutMs);
    return lines;
}
