/*
 * Holds the strict-mode settings and the helpers around them: parsing numbers from the
 * environment, writing fault lines, drawing repeatable random numbers and finding open dialog
 * boxes. readStrictSettings replaces the global settings as a whole, and strictNow and
 * traceStrictSettings then answer from them, whatever the environment says later. The random
 * functions keep their state in the caller's object, so the same seed and run give the same
 * sequence.
 */
#include "standin/oxm/strict.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "standin/oxm/trace_log.h"

StrictSettings strictSettings;

namespace {
bool settingsRead;

// The variable's value; empty when it is not set.
std::string environment(const char *name) {
    char value[64];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    if (length == 0) return {};
    // The run of x makes parseDecimal fail, so an overlong value is refused instead of being read
    // from a partly filled buffer.
    if (length >= sizeof value) return std::string(length, 'x'); // too long to be a number
    return value;
}

// Decimal digits only, no sign, within the type.
bool parseDecimal(const std::string &text, uint64_t limit, uint64_t &out) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = uint64_t(c - '0');
        // Tested before multiplying, so nothing wraps. With limit 4294967294 and value 429496729,
        // digit 4 passes (4294967290 / 10 = 429496729) and digit 5 is refused (4294967289 / 10 =
        // 429496728).
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

bool seedFromEnvironment(uint64_t &seed) {
    return parseDecimal(environment("OXM_STRICT"), UINT64_MAX, seed);
}

DWORD millisecondsFromEnvironment(const char *name, DWORD fallback) {
    uint64_t value;
    // The limit is one below INFINITE, so no setting can turn a bounded wait into an endless one.
    return parseDecimal(environment(name), 0xFFFFFFFEu, value) ? DWORD(value) : fallback;
}

struct BoxSearch {
    std::vector<HWND> boxes;
};

// Returning TRUE keeps the enumeration going, so every matching window of the thread is collected,
// not just the first.
BOOL CALLBACK collectBox(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && IsWindowVisible(window) && !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
        reinterpret_cast<BoxSearch *>(found)->boxes.push_back(window);
    return TRUE;
}

// The caption without sending anything to the window's thread, which may be blocked.
std::string captionOf(HWND window) {
    wchar_t wide[512] = {};
    int length = InternalGetWindowText(window, wide, int(sizeof wide / sizeof wide[0]));
    if (length <= 0) return {};
    char narrow[1024] = {};
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, length, narrow, sizeof narrow, nullptr, nullptr);
    return std::string(narrow, bytes > 0 ? size_t(bytes) : 0);
}
} // namespace

void readStrictSettings() {
    settingsRead = true;
    // Starts from the defaults each time, so a variable removed since the last read falls back to
    // its default and not to its former value.
    StrictSettings settings;
    settings.on = seedFromEnvironment(settings.seed);
    settings.stopMs = millisecondsFromEnvironment("OXM_STRICT_STOP_MS", settings.stopMs);
    settings.delayMs = millisecondsFromEnvironment("OXM_STRICT_DELAY_MS", settings.delayMs);
    strictSettings = settings;
}

void traceStrictSettings() {
    const StrictSettings &settings = strictSettings;
    if (settings.on)
        traceFormat("strict seed %llu stop %lu delay %lu", static_cast<unsigned long long>(settings.seed),
                    static_cast<unsigned long>(settings.stopMs), static_cast<unsigned long>(settings.delayMs));
}

bool strictNow() {
    if (settingsRead) return strictSettings.on;
    uint64_t seed;
    return seedFromEnvironment(seed);
}

void strictFault(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) return;
    std::string line(size_t(length) + 1, '\0');
    // The measuring pass has used up the arguments, so they are started again. The extra byte
    // takes vsnprintf's null and is cut off afterwards.
    va_start(args, format);
    vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    line.resize(size_t(length));
    traceLine("strict fault: " + line);
}

RunRandom runRandom(uint64_t seed, uint32_t run) {
    RunRandom random;
    // Seed 2 and run 3 start at 2000009. Neighbouring seeds lie 1000003 apart, so their runs start
    // at different states until run numbers grow that large.
    random.state = seed * 1000003u + run;
    return random;
}

uint64_t nextRandom(RunRandom &random) {
    // Only this addition changes the state; the lines below mix a copy. There is no lock, so
    // threads must not draw from one object at the same time.
    uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void checkBoxes(const char *operation, const std::vector<DWORD> &threads) {
    std::vector<DWORD> seen;
    for (DWORD thread : threads) {
        // Zero ids and repeats are skipped: for 7, 0, 7 thread 7 is searched once and its boxes
        // are reported once.
        if (!thread || std::find(seen.begin(), seen.end(), thread) != seen.end()) continue;
        seen.push_back(thread);
        BoxSearch search;
        EnumThreadWindows(thread, collectBox, reinterpret_cast<LPARAM>(&search));
        for (HWND box : search.boxes)
            strictFault("%s while a box or dialog is open: %s", operation, traceText(captionOf(box)).c_str());
    }
}
