// Strict mode: an engine that helps the host with nothing. Its settings come from the
// environment at OXM_Initialize; its checks write trace lines that begin "strict fault: ".
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

struct StrictSettings {
    bool on = false;
    uint64_t seed = 0;
    DWORD stopMs = 10000; // how long OXM_StopScript waits for the script's thread
    DWORD delayMs = 20;   // the longest delay before a statement
};

// As read at the last OXM_Initialize that was not refused for being initialised already.
extern StrictSettings strictSettings;

// Reads OXM_STRICT, OXM_STRICT_STOP_MS and OXM_STRICT_DELAY_MS into strictSettings.
void readStrictSettings();
// In strict mode writes the "strict seed" line of the settings.
void traceStrictSettings();
// Whether the engine is strict now: as last read, or before any OXM_Initialize whether
// OXM_STRICT holds a seed at this moment.
bool strictNow();

// Writes "strict fault: " and the formatted rest.
void strictFault(const char *format, ...) __attribute__((format(printf, 1, 2)));

// One generator per run: SplitMix64 seeded with seed * 1000003 + run (modulo 2^64).
struct RunRandom {
    uint64_t state = 0;
};
RunRandom runRandom(uint64_t seed, uint32_t run);
uint64_t nextRandom(RunRandom &random);

// A fault line for every visible top-level box or dialog (class #32770) of the threads.
void checkBoxes(const char *operation, const std::vector<DWORD> &threads);
