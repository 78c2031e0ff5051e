// Sequences of the host's calls that recur in many expectations.
#pragma once
#include <vector>

#include "tests/harness/trace.h"

// The archives, highest number first, as every start and restart registers them.
inline const std::vector<TraceEntry> kArchiveRegistrations = {
    {"OXM_RegisterArchive \"DATA9.OXK\""}, {"OXM_RegisterArchive \"DATA8.OXK\""}, {"OXM_RegisterArchive \"DATA7.OXK\""},
    {"OXM_RegisterArchive \"DATA6.OXK\""}, {"OXM_RegisterArchive \"DATA5.OXK\""}, {"OXM_RegisterArchive \"DATA4.OXK\""},
    {"OXM_RegisterArchive \"DATA3.OXK\""}, {"OXM_RegisterArchive \"DATA2.OXK\""}, {"OXM_RegisterArchive \"DATA1.OXK\""},
    {"OXM_RegisterArchive \"DATA0.OXK\""}, {"OXM_RegisterArchive \"DATA.OXK\""},
};

// The system saves read from the engine and the script stopped: a restart's and the close's
// first steps.
inline const std::vector<TraceEntry> kSystemSavesThenStop = {
    {"OXM_GetExternalVariables 0 256 0 -> *"},
    {"OXM_GetExternalVariables 256 4096 0 -> *"},
    {"OXM_StopScript"},
};

// Pieces joined into one table.
inline std::vector<TraceEntry> traceTable(std::initializer_list<std::vector<TraceEntry>> pieces) {
    std::vector<TraceEntry> table;
    for (const auto &piece : pieces) table.insert(table.end(), piece.begin(), piece.end());
    return table;
}
