// The floating-point environment that libvorbis decodes in, whatever the caller's thread is
// in: libvorbis computes on the x87 unit on i686 and on SSE on x86-64 and inherits the thread's
// modes, under which its output changes (24-bit x87 precision, as Direct3D sets by default) or
// it even reads wild memory (another rounding mode). Each export call that decodes puts the
// default environment in place on entry and gives the caller's back on return: a switch per
// call, not per sample (a read that the carry serves alone reaches no libvorbis and needs none).
#pragma once
#include <cstdint>

// The x87's own default (what fninit sets: 64-bit precision, round to nearest, every exception
// masked) and the SSE one (round to nearest, every exception masked, denormals as they are).
inline constexpr uint16_t kDefaultX87Control = 0x037F;
inline constexpr uint32_t kDefaultSseControl = 0x1F80;

struct SavedFpEnvironment {
    uint16_t x87;
    uint32_t sse;
    bool x87Changed, sseChanged;
};

#if defined(__i386__) || defined(__x86_64__)
// withSse: the processor and the system have the SSE registers (ldmxcsr faults otherwise). A
// mode that is the default already is left alone, which is the common case and costs two reads.
inline void enterDefaultFpEnvironment(SavedFpEnvironment &saved, bool withSse) {
    __asm__ volatile("fnstcw %0" : "=m"(saved.x87) : : "memory");
    saved.x87Changed = saved.x87 != kDefaultX87Control;
    if (saved.x87Changed) __asm__ volatile("fldcw %0" : : "m"(kDefaultX87Control) : "memory");
    saved.sseChanged = false;
    if (withSse) {
        __asm__ volatile("stmxcsr %0" : "=m"(saved.sse) : : "memory");
        // The six exception flags are not part of the mode.
        saved.sseChanged = (saved.sse & ~0x3Fu) != kDefaultSseControl;
        if (saved.sseChanged) __asm__ volatile("ldmxcsr %0" : : "m"(kDefaultSseControl) : "memory");
    }
}

inline void leaveDefaultFpEnvironment(const SavedFpEnvironment &saved) {
    if (saved.sseChanged) __asm__ volatile("ldmxcsr %0" : : "m"(saved.sse) : "memory");
    if (saved.x87Changed) {
        // A flag that libvorbis raised under the masks must not fault in the caller's code
        // under an exception that the caller unmasked.
        if ((saved.x87 & 0x3F) != 0x3F) __asm__ volatile("fnclex" : : : "memory");
        __asm__ volatile("fldcw %0" : : "m"(saved.x87) : "memory");
    }
}
#else
inline void enterDefaultFpEnvironment(SavedFpEnvironment &saved, bool) {
    saved.x87Changed = saved.sseChanged = false;
}
inline void leaveDefaultFpEnvironment(const SavedFpEnvironment &) {}
#endif
