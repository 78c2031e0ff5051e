/*
 * Each step works out the next word from the one passed in and stores nothing, so a caller whose
 * compare-exchange fails has to repeat the step on the fresh word.
 */
#include "host/engine/script_gate_core.h"

uint32_t gateLoops(uint32_t word) {
    return word & kGateLoopMask;
}

uint32_t gateCalls(uint32_t word) {
    return (word & kGateCallMask) / kGateCallUnit;
}

bool gateStopping(uint32_t word) {
    return (word & kGateStopping) != 0;
}

GateStep gateOpenLoop(uint32_t word) {
    // At 0xFFF one more loop would carry into bit 12 and read as no loops and an extra call.
    if (gateStopping(word) || gateLoops(word) == kGateLoopMask) return {false, word};
    return {true, word + kGateLoopUnit};
}

GateStep gateOpenWindowLoop(uint32_t word) {
    if (gateLoops(word) == kGateLoopMask) return {false, word};
    return {true, word + kGateLoopUnit};
}

uint32_t gateCloseLoop(uint32_t word) {
    return gateLoops(word) == 0 ? word : word - kGateLoopUnit;
}

GateStep gateAdmitCall(uint32_t word) {
    if (gateStopping(word) || gateCalls(word) == kGateCallMask / kGateCallUnit) return {false, word};
    return {true, word + kGateCallUnit};
}

uint32_t gateEndCall(uint32_t word) {
    // An unmatched end during a stop would borrow from the flag: 0x10000000 - 0x1000 = 0x0FFFF000,
    // no stop and 65535 calls.
    return gateCalls(word) == 0 ? word : word - kGateCallUnit;
}

StopStep gateBeginStop(uint32_t word) {
    if (gateStopping(word)) return {StopStart::refused, word};
    if (gateLoops(word) != 0) return {StopStart::held, word};
    // Calls may still be counted here; the flag bars new ones, so their number can only fall.
    return {StopStart::begun, word | kGateStopping};
}

uint32_t gateFinalStop(uint32_t word) {
    return word | kGateStopping | kGateFinal;
}

uint32_t gateEndStop(uint32_t word) {
    if (word & kGateFinal) return word;
    return word & ~kGateStopping;
}
