// Allocation counters of the whole process (malloc, calloc and realloc calls), each call
// charged to the code that made it.
#pragma once
#include <cstdint>

struct AllocationCounts {
    uint64_t all;
    uint64_t program; // the program's own code, the plug-in's included
    uint64_t codec;   // libogg and libvorbis
    uint64_t other;   // the C++ runtime and the rest
};

extern AllocationCounts allocationCounts;

// Learns where the program and the codec libraries lie; called once before counting.
void findAllocatingCode();

inline AllocationCounts operator-(const AllocationCounts &a, const AllocationCounts &b) {
    return {a.all - b.all, a.program - b.program, a.codec - b.codec, a.other - b.other};
}
