/*
 * Multiplies time bounds by a factor read from the environment once per process; unset, overlong
 * or out-of-range values count as 1.
 */
#include "tests/harness/time_scale.h"

#include <cstdlib>

namespace {
double timeScale() {
    static const double scale = [] {
        char value[32] = {};
        const DWORD n = GetEnvironmentVariableA("VESK_TEST_TIME_SCALE", value, sizeof value);
        const double read = n > 0 && n < sizeof value ? strtod(value, nullptr) : 1.0;
        return read > 0 && read < 1000 ? read : 1.0;
    }();
    return scale;
}
} // namespace

DWORD scaledMs(DWORD ms) {
    const double scaled = ms * timeScale();
    // Stays below 0xFFFFFFFF, which Win32 waits take as INFINITE.
    return scaled >= 0xFFFFFFF0 ? 0xFFFFFFF0 : DWORD(scaled);
}
