/*
 * Loads the plug-in library once, looks up its exports by name and keeps a running count of live
 * heap blocks, with one implementation for Windows and one for other systems. plugin(),
 * exportedNameCount() and liveAllocations() go through theLibrary(), whose first call loads the
 * library and installs the counting where there is any, so callers need no set order. Both ways of
 * counting change one shared atomic. A failure to load or bind aborts the process. The remaining
 * helpers cover open handles, an environment variable, raw reads and temporary folders.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its allocator interface; g++ ships no header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *, size_t),
                                                         void (*onFree)(const volatile void *));
#endif
#endif

namespace {

// Signed, because a block allocated before counting began and released afterwards takes it below
// zero.
std::atomic<int64_t> liveCount{0};

#if defined(_WIN32)

using MallocFn = void *(__cdecl *)(size_t);
using CallocFn = void *(__cdecl *)(size_t, size_t);
using ReallocFn = void *(__cdecl *)(void *, size_t);
using FreeFn = void(__cdecl *)(void *);
// The runtime's own functions, filled in by redirectAllocator. The counted versions call through
// these, so each must be set before its import slot is changed.
MallocFn realMalloc;
CallocFn realCalloc;
ReallocFn realRealloc;
FreeFn realFree;

void *__cdecl countedMalloc(size_t size) {
    void *p = realMalloc(size);
    if (p) ++liveCount;
    return p;
}
void *__cdecl countedCalloc(size_t count, size_t size) {
    void *p = realCalloc(count, size);
    if (p) ++liveCount;
    return p;
}
// Only a change in the number of blocks counts: realloc(null, 8) adds one and realloc(p, 0) takes
// one away. Growing p from 8 to 16 bytes changes nothing, and neither does a failed resize, which
// leaves the old block live.
void *__cdecl countedRealloc(void *old, size_t size) {
    void *p = realRealloc(old, size);
    if (old == nullptr && p != nullptr) ++liveCount;
    if (old != nullptr && size == 0) --liveCount; // msvcrt frees and returns null
    return p;
}
void __cdecl countedFree(void *p) {
    if (p) --liveCount;
    realFree(p);
}

// Points the module's imports of the C runtime's allocator at the counters above.
int redirectAllocator(HMODULE module) {
    // A module handle is the address the image is mapped at, so the offsets stored in its headers
    // become pointers by adding this base.
    auto *base = reinterpret_cast<uint8_t *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int redirected = 0;
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); imp->Name != 0; ++imp) {
        if (_stricmp(reinterpret_cast<const char *>(base + imp->Name), "msvcrt.dll") != 0) continue;
        // Two parallel tables: the first still holds the imported names, while the loader has
        // overwritten the second with addresses. They must advance together, or a counter would
        // land in another function's slot.
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name, so its entry must not be followed as an offset
            // to one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char *name = reinterpret_cast<const char *>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData)->Name);
            void *counted = nullptr;
            void **real = nullptr;
            if (strcmp(name, "malloc") == 0) counted = (void *)countedMalloc, real = (void **)&realMalloc;
            if (strcmp(name, "calloc") == 0) counted = (void *)countedCalloc, real = (void **)&realCalloc;
            if (strcmp(name, "realloc") == 0) counted = (void *)countedRealloc, real = (void **)&realRealloc;
            if (strcmp(name, "free") == 0) counted = (void *)countedFree, real = (void **)&realFree;
            if (counted == nullptr) continue;
            DWORD old;
            // The slot may lie in a read-only page, so it is made writable for the change and then
            // given back its former protection.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            *real = reinterpret_cast<void *>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<uintptr_t>(counted);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            ++redirected;
        }
    }
    return redirected;
}

void *loadLibrary() {
    HMODULE module = LoadLibraryA(OXVORBIS_LIBRARY);
    if (module == nullptr) {
        fprintf(stderr, "cannot load %s (error %lu)\n", OXVORBIS_LIBRARY, GetLastError());
        abort();
    }
    // All four must be redirected for the count to balance: with free left out, for example, it
    // would only rise.
    if (redirectAllocator(module) != 4) {
        fprintf(stderr, "the plug-in does not import malloc, calloc, realloc and free\n");
        abort();
    }
    return module;
}
void *symbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

#else

#if defined(__SANITIZE_ADDRESS__)
void onMalloc(const volatile void *, size_t) {
    ++liveCount;
}
void onFree(const volatile void *) {
    --liveCount;
}
#endif

void *loadLibrary() {
#if defined(__SANITIZE_ADDRESS__)
    // Installed before the library is opened, so that blocks allocated while it loads are counted
    // too.
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#endif
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails at load and
    // not in the middle of a test.
    void *library = dlopen(OXVORBIS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        fprintf(stderr, "cannot load %s: %s\n", OXVORBIS_LIBRARY, dlerror());
        abort();
    }
    return library;
}
void *symbol(void *library, const char *name) {
    return dlsym(library, name);
}

#endif

// bindAll() picks these by index, so the order here must match the fields bound there; a swap
// would still bind, but to the wrong function.
const char *const exportNames[] = {
    "OXMPLUGIN_GetPluginInfo",
    "OXMPLUGIN_GetSupportedExtensions",
    "OXMPLUGIN_wave_Initialize",
    "OXMPLUGIN_wave_Finalize",
    "OXMPLUGIN_wave_SetFileFunctions",
    "OXMPLUGIN_wave_Open",
    "OXMPLUGIN_wave_Close",
    "OXMPLUGIN_wave_Read",
    "OXMPLUGIN_wave_Lseek",
    "OXMPLUGIN_wave_GetFileInfo",
};

void *theLibrary() {
    static void *library = loadLibrary();
    return library;
}

// Fn is deduced from the field being bound, so the address is cast to that field's type. Nothing
// checks that the exported function really has this signature.
template <typename Fn> void bind(Fn &fn, const char *name) {
    void *address = symbol(theLibrary(), name);
    if (address == nullptr) {
        fprintf(stderr, "the plug-in does not export %s\n", name);
        abort();
    }
    fn = reinterpret_cast<Fn>(address);
}

Plugin bindAll() {
    Plugin p{};
    bind(p.getPluginInfo, exportNames[0]);
    bind(p.getSupportedExtensions, exportNames[1]);
    bind(p.initialize, exportNames[2]);
    bind(p.finalize, exportNames[3]);
    bind(p.setFileFunctions, exportNames[4]);
    bind(p.open, exportNames[5]);
    bind(p.close, exportNames[6]);
    bind(p.read, exportNames[7]);
    bind(p.lseek, exportNames[8]);
    bind(p.getFileInfo, exportNames[9]);
    return p;
}

} // namespace

const Plugin &plugin() {
    static const Plugin bound = bindAll();
    return bound;
}

// Asks for the symbols directly and not through plugin(), so a missing name lowers the result
// (nine found gives 9) where bind() would abort.
int exportedNameCount() {
    int found = 0;
    for (const char *name : exportNames) found += symbol(theLibrary(), name) != nullptr;
    return found;
}

// Where this is false the count stays at 0, so a before-and-after comparison would pass whatever
// the plug-in leaked.
bool allocationsCounted() {
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

int64_t liveAllocations() {
    // Makes sure the counting is installed before the first reading, so that this reading can
    // serve as a baseline.
    theLibrary();
    return liveCount.load();
}

#if defined(_WIN32)

int openHandleCount() {
    // Probing every handle value finds the open ones; Wine counts no handles for the query.
    int open = 0;
    // Handle values are multiples of four, so this makes 16383 probes, from 4 to 0xFFFC. Handles
    // of every kind are counted, not just files.
    for (uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
    }
    return open;
}

void setScalarConversionVariable(const char *value) {
    SetEnvironmentVariableA("VESK_OXVORBIS_SCALAR", value);
}

int32_t FILE_CALL platformRead(int32_t handle, void *destination, int32_t count) {
    DWORD got = 0;
    // At the end of a file ReadFile succeeds with got at 0, so 0 means the end and -1 a failure.
    if (!ReadFile(reinterpret_cast<HANDLE>(intptr_t(handle)), destination, DWORD(count), &got, nullptr)) return -1;
    return int32_t(got);
}

#else

// Names starting with a dot are the listing's "." and "..". With descriptors 0, 1 and 2 open, the
// listing adds a fourth and the result is 4 - 1 = 3. Returns -1 when the listing cannot be opened.
int openHandleCount() {
    int open = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (dirent *entry = readdir(dir)) open += entry->d_name[0] != '.';
    closedir(dir);
    return open - 1; // the listing's own descriptor
}

void setScalarConversionVariable(const char *value) {
    if (value != nullptr) setenv("VESK_OXVORBIS_SCALAR", value, 1);
    else unsetenv("VESK_OXVORBIS_SCALAR");
}

int32_t FILE_CALL platformRead(int32_t handle, void *destination, int32_t count) {
    const ssize_t got = ::read(handle, destination, size_t(count));
    return got < 0 ? -1 : int32_t(got);
}

#endif

TempFolder::TempFolder() {
    std::random_device entropy;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
        path_ = base / ("oxvorbis-test-" + std::to_string(entropy()));
        std::error_code error;
        // Creating the folder is itself the test that the name is free: an existing folder gives
        // false and another number is tried, up to 101 times in all.
        if (std::filesystem::create_directory(path_, error)) break;
        if (attempt == 100) {
            fprintf(stderr, "cannot make a temporary folder\n");
            abort();
        }
    }
}

TempFolder::~TempFolder() {
    // The overload with an error code does not throw on a file system error, which must not escape
    // a destructor; a folder that cannot be removed is left behind.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string TempFolder::pathOf(const std::string &name) const {
    return (path_ / name).string();
}

std::string TempFolder::write(const std::string &name, const Bytes &bytes) const {
    const std::string full = pathOf(name);
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // Also catches a file that could not be opened, since writing to such a stream sets its
    // failure state. The failure is recorded without stopping the test, and the name is returned
    // either way.
    if (!out) ADD_FAILURE() << "cannot write " << full;
    return full;
}
