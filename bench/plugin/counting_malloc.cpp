// Counts every allocation of the process, the shared libraries' included, by standing in for
// the C library's allocator entry points and passing each call on. Each call is also charged
// to the code that made it: the program itself (the plug-in is compiled into it), libogg and
// libvorbis, or anything else.
#include "counting_malloc.h"

#include <link.h>

#include <cstring>

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

AllocationCounts allocationCounts;

namespace {

struct Range {
    uintptr_t start, end;
    uint64_t AllocationCounts::*counter;
};
// Filled once before anything is measured; read without locks in the allocator.
Range ranges[64];
int rangeCount = 0;

int addRanges(dl_phdr_info *info, size_t, void *) {
    const char *name = info->dlpi_name;
    uint64_t AllocationCounts::*counter = nullptr;
    if (name[0] == '\0') counter = &AllocationCounts::program; // the program itself
    else if (strstr(name, "libogg") || strstr(name, "libvorbis")) counter = &AllocationCounts::codec;
    if (counter == nullptr) return 0;
    for (int i = 0; i < info->dlpi_phnum && rangeCount < 64; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        ranges[rangeCount++] = {start, start + segment.p_memsz, counter};
    }
    return 0;
}

void count(const void *caller) {
    ++allocationCounts.all;
    const uintptr_t at = reinterpret_cast<uintptr_t>(caller);
    for (int i = 0; i < rangeCount; ++i)
        if (at >= ranges[i].start && at < ranges[i].end) {
            ++(allocationCounts.*ranges[i].counter);
            return;
        }
    ++allocationCounts.other;
}

} // namespace

void findAllocatingCode() {
    rangeCount = 0;
    dl_iterate_phdr(addRanges, nullptr);
}

extern "C" void *malloc(size_t size) {
    count(__builtin_return_address(0));
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t count_, size_t size) {
    count(__builtin_return_address(0));
    return __libc_calloc(count_, size);
}
extern "C" void *realloc(void *old, size_t size) {
    count(__builtin_return_address(0));
    return __libc_realloc(old, size);
}
extern "C" void free(void *p) {
    __libc_free(p);
}
