// The processor's features as Windows reports them: the check covers the system's support
// for the SSE registers as well as the processor's.
#include "plugin/processor.h"

#include <windows.h>

bool processorHasSse2() {
    return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
}

bool processorHasSse() {
    return IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != 0;
}

bool scalarConversionForced() {
    char value[2];
    return GetEnvironmentVariableA("VESK_OXVORBIS_SCALAR", value, sizeof value) == 1 && value[0] == '1';
}
