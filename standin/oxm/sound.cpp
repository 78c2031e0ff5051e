/*
 * Decodes sound files whole to PCM through a plug-in DLL that is loaded on first use and then
 * kept. The plug-in reads its input through the file callbacks defined here, which give it small
 * slot numbers in place of Windows handles. decodeSound opens a stream, reads it to its end and
 * reports format and byte count; the samples themselves are dropped. One mutex, taken by
 * decodeSound and closeSound, guards the plug-in's entry points, the tried flag and the slot
 * table, and the callbacks take no lock of their own.
 */
#include "standin/oxm/sound.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "plugin/oxvorbis.h"
#include "standin/oxm/trace_log.h"

extern HINSTANCE engineModule;

namespace {

struct Plugin {
    HMODULE module;
    GetPluginInfoFn getPluginInfo;
    GetSupportedExtensionsFn getSupportedExtensions;
    WaveInitializeFn initialize;
    WaveFinalizeFn finalize;
    WaveSetFileFunctionsFn setFileFunctions;
    WaveOpenFn open;
    WaveCloseFn close;
    WaveReadFn read;
    WaveLseekFn lseek;
    WaveGetFileInfoFn getFileInfo;
};

std::mutex soundLock;
Plugin plugin;
// Set before the first attempt, so a failed load is not repeated for each later sound; closeSound
// clears it and so allows a new try.
bool pluginTried;

// The engine's own files, by small numbers, so that no handle value passes as an int32.
constexpr int kMaxFiles = 16;
// A null slot is free. Slot 0 is a valid file number, so failure has to be -1.
HANDLE files[kMaxFiles];

// Takes the lowest free slot: with 0 and 2 in use, the next file becomes 1. When all 16 are taken
// nothing is opened.
int32_t __cdecl fileOpen(const char *name, int32_t mode) {
    if (mode != 0 || !name) return -1;
    for (int i = 0; i < kMaxFiles; ++i) {
        if (files[i]) continue;
        HANDLE file =
            CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return -1;
        files[i] = file;
        return i;
    }
    return -1;
}

bool fileKnown(int32_t file) {
    return file >= 0 && file < kMaxFiles && files[file];
}

int32_t __cdecl fileClose(int32_t file) {
    if (!fileKnown(file)) return -1;
    BOOL closed = CloseHandle(files[file]);
    // The slot is freed even when CloseHandle fails, so its number can be given out again.
    files[file] = nullptr;
    return closed ? 0 : -1;
}

int32_t __cdecl fileRead(int32_t file, void *destination, int32_t count) {
    if (!fileKnown(file) || count < 0 || !destination) return -1;
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so the end comes back as 0 and an
    // error as -1.
    if (!ReadFile(files[file], destination, DWORD(count), &got, nullptr)) return -1;
    return int32_t(got);
}

int32_t __cdecl fileSeek(int32_t file, int32_t offset, int32_t origin) {
    if (!fileKnown(file) || origin < 0 || origin > 2) return -1;
    // Indexed by origin, in the order of SEEK_SET, SEEK_CUR and SEEK_END (0, 1, 2), which is why
    // origin is checked first.
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    DWORD at = SetFilePointer(files[file], offset, nullptr, methods[origin]);
    return at == INVALID_SET_FILE_POINTER ? -1 : int32_t(at);
}

const FileFunctions engineFiles = {fileOpen, fileClose, fileRead, fileSeek};

template <typename T> bool bind(HMODULE module, const char *name, T &entry) {
    entry = reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    return entry != nullptr;
}

// Loads the plug-in beside the engine and brings it up: description, extensions, initialise,
// then the engine's file functions. False when any step fails.
bool loadPlugin() {
    if (plugin.module) return true;
    if (pluginTried) return false;
    pluginTried = true;
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(engineModule, path, sizeof path);
    if (length == 0 || length >= sizeof path) return false;
    char *slash = strrchr(path, '\\');
    if (char *forward = strrchr(path, '/'); forward && (!slash || forward > slash)) slash = forward;
    // The sizeof counts the terminating null, 14 bytes in all, so with a 260-byte buffer the last
    // slash may stand at offset 246 at most.
    if (!slash || size_t(slash - path) + sizeof "\\oxvorbis.dll" > sizeof path) return false;
    strcpy(slash, "\\oxvorbis.dll");
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        traceLine("plugin missing");
        return false;
    }
    // Filled in locally and copied to plugin only after every step has succeeded, so a non-null
    // plugin.module means that all entries are bound and initialize has returned 0.
    Plugin bound = {};
    bound.module = module;
    if (!bind(module, "OXMPLUGIN_GetPluginInfo", bound.getPluginInfo) ||
        !bind(module, "OXMPLUGIN_GetSupportedExtensions", bound.getSupportedExtensions) ||
        !bind(module, "OXMPLUGIN_wave_Initialize", bound.initialize) ||
        !bind(module, "OXMPLUGIN_wave_Finalize", bound.finalize) ||
        !bind(module, "OXMPLUGIN_wave_SetFileFunctions", bound.setFileFunctions) ||
        !bind(module, "OXMPLUGIN_wave_Open", bound.open) || !bind(module, "OXMPLUGIN_wave_Close", bound.close) ||
        !bind(module, "OXMPLUGIN_wave_Read", bound.read) || !bind(module, "OXMPLUGIN_wave_Lseek", bound.lseek) ||
        !bind(module, "OXMPLUGIN_wave_GetFileInfo", bound.getFileInfo)) {
        traceLine("plugin incomplete");
        FreeLibrary(module);
        return false;
    }
    PluginInfo info = {};
    bound.getPluginInfo(&info);
    char extensions[16] = {};
    // One byte is held back, so the zeroed array still ends in a null when all 15 are filled.
    int32_t known = bound.getSupportedExtensions(extensions, sizeof extensions - 1);
    // The first line of the description names the plug-in.
    char name[257] = {};
    memcpy(name, info.description, sizeof info.description);
    if (char *lineEnd = strchr(name, '\n')) *lineEnd = '\0';
    if (bound.initialize(4, 4096) != 0) {
        traceFormat("plugin %s initialize failed", traceText(name).c_str());
        FreeLibrary(module);
        return false;
    }
    bound.setFileFunctions(&engineFiles);
    traceFormat("plugin %s %d %s", traceText(name).c_str(), int(known), traceText(extensions).c_str());
    plugin = bound;
    return true;
}
} // namespace

Decoded decodeSound(const std::string &name) {
    std::lock_guard<std::mutex> hold(soundLock);
    Decoded decoded;
    // Stays -1 on both early returns. A stream that opens but yields nothing gives 0 instead, so
    // the sign tells failure from an empty sound.
    decoded.bytes = -1;
    if (!loadPlugin()) {
        traceFormat("sound %s failed no plugin", traceText(name).c_str());
        return decoded;
    }
    int32_t stream = plugin.open(name.c_str(), 0);
    if (stream < 0) {
        traceFormat("sound %s failed open", traceText(name).c_str());
        return decoded;
    }
    PcmFormat format = {};
    plugin.getFileInfo(stream, &format);
    // A read shorter than asked for is the stream's end.
    constexpr int32_t kChunk = 65536;
    std::vector<uint8_t> pcm;
    int64_t total = 0;
    for (;;) {
        // The buffer grows by a full chunk and is then cut to what arrived. A stream of 150000
        // bytes takes reads of 65536, 65536 and 18928, and the short third one ends the loop.
        size_t at = pcm.size();
        pcm.resize(at + kChunk);
        int32_t got = plugin.read(stream, pcm.data() + at, kChunk);
        if (got < 0) got = 0;
        pcm.resize(at + size_t(got));
        total += got;
        // The second test keeps total within an int32: another read starts only at 2147418111 or
        // less, and adding 65536 to that gives at most 2147483647.
        if (got < kChunk || total > 0x7FFFFFFF - kChunk) break;
    }
    plugin.close(stream);
    decoded.channels = format.nChannels;
    decoded.rate = int32_t(format.nSamplesPerSec);
    decoded.bytes = int32_t(total);
    traceFormat("sound %s %d %d %d", traceText(name).c_str(), int(decoded.channels), int(decoded.rate),
                int(decoded.bytes));
    return decoded;
}

void closeSound() {
    std::lock_guard<std::mutex> hold(soundLock);
    if (plugin.module) {
        // Must come before FreeLibrary, which unmaps the code it calls. The slots are swept after
        // both, so the callbacks keep working during finalize and files left open are still
        // closed.
        plugin.finalize();
        FreeLibrary(plugin.module);
    }
    plugin = {};
    pluginTried = false;
    for (HANDLE &file : files) {
        if (file) CloseHandle(file);
        file = nullptr;
    }
}
