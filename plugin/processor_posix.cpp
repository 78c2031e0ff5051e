// The processor's features on Linux: x86-64 always has SSE2; a 32-bit x86 build asks the
// processor; anything else has no SSE2 conversion.
#include "plugin/processor.h"

#include <cstdlib>
#include <cstring>

bool processorHasSse2() {
#if defined(__x86_64__)
    return true;
#elif defined(__i386__)
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

bool processorHasSse() {
#if defined(__x86_64__)
    return true;
#elif defined(__i386__)
    return __builtin_cpu_supports("sse");
#else
    return false;
#endif
}

bool scalarConversionForced() {
    const char *value = getenv("VESK_OXVORBIS_SCALAR");
    return value != nullptr && strcmp(value, "1") == 0;
}
