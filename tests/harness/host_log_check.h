// VESK.LOG as the end-to-end tests read it: its events, each line's time stamp checked and taken
// off, and whether one matches a pattern of the trace's wildcards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/game.h"
#include "tests/harness/trace.h"

// The lines of the log in folder (the save folder of a run under XP is the game folder), each
// without its "YYYY-MM-DD hh:mm:ss.mmm " and "\r\n"; a line without them stays whole behind
// "unstamped: ", which no pattern of a test matches.
inline std::vector<std::string> hostLogEvents(const GameFolder &folder, const char *name = "VESK.LOG") {
    const std::string bytes = readGameFile(folder, name);
    std::vector<std::string> events;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find("\r\n", at);
        const bool ended = end != std::string::npos;
        if (!ended) end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = ended ? end + 2 : end;
        const char *shape = "dddd-dd-dd dd:dd:dd.ddd ";
        bool stamped = ended && line.size() >= 24;
        for (size_t i = 0; stamped && i < 24; ++i)
            stamped = shape[i] == 'd' ? line[i] >= '0' && line[i] <= '9' : line[i] == shape[i];
        events.push_back(stamped ? line.substr(24) : "unstamped: " + line);
    }
    return events;
}

inline std::string joinedEvents(const std::vector<std::string> &events) {
    std::string all;
    for (const std::string &event : events) all += "  " + event + "\n";
    return all;
}

// Some event matches pattern; the failure shows the whole log.
inline ::testing::AssertionResult logHas(const std::vector<std::string> &events, const char *pattern) {
    if (traceCount(events, pattern) > 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line of VESK.LOG matches \"" << pattern << "\"; the log:\n"
                                         << joinedEvents(events);
}
