// The wave plug-in's exported surface: the ten OXMPLUGIN_ functions and the records they
// exchange with the engine. Shared by the plug-in, its tests, the fuzz target and the benchmark.
#pragma once
#include <cstdint>

#if defined(_WIN32)
#define OXMPLUGIN_CALL __stdcall // the exports remove their own arguments
#define FILE_CALL __cdecl        // the engine's file functions leave that to the caller
#define OXMPLUGIN_EXPORT
#else
#define OXMPLUGIN_CALL
#define FILE_CALL
#define OXMPLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// The four file functions through which the compressed data is read.
struct FileFunctions {
    int32_t(FILE_CALL *open)(const char *name, int32_t mode);                 // handle >= 0, or negative
    int32_t(FILE_CALL *close)(int32_t file);                                  // 0, or -1
    int32_t(FILE_CALL *read)(int32_t file, void *destination, int32_t count); // bytes, 0 at end
    int32_t(FILE_CALL *seek)(int32_t file, int32_t offset, int32_t origin);   // position, or -1
};
static_assert(sizeof(FileFunctions) == 4 * sizeof(void *));

constexpr int32_t pluginDescriptionSize = 256;

struct PluginInfo {
    int32_t words[5];                        // 1, 1, 0, 0, 0
    char description[pluginDescriptionSize]; // zero-terminated, zero-filled
};
static_assert(sizeof(PluginInfo) == 276);

// The PCM format of a stream, byte for byte the platform's 18-byte wave format record.
#pragma pack(push, 1)
struct PcmFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(PcmFormat) == 18);

extern "C" {
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_GetPluginInfo(PluginInfo *record);
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_GetSupportedExtensions(char *buffer, int32_t size);
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Initialize(int32_t count, int32_t size);
OXMPLUGIN_EXPORT void OXMPLUGIN_CALL OXMPLUGIN_wave_Finalize(void);
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_SetFileFunctions(const FileFunctions *record);
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Open(const char *name, int32_t ignored);
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Close(int32_t handle);
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Read(int32_t handle, void *destination, int32_t count);
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Lseek(int32_t handle, int32_t ignored1, int32_t ignored2);
OXMPLUGIN_EXPORT int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_GetFileInfo(int32_t handle, PcmFormat *record);
}

// The export signatures, for callers that bind the plug-in by name.
using GetPluginInfoFn = int32_t(OXMPLUGIN_CALL *)(PluginInfo *);
using GetSupportedExtensionsFn = int32_t(OXMPLUGIN_CALL *)(char *, int32_t);
using WaveInitializeFn = int32_t(OXMPLUGIN_CALL *)(int32_t, int32_t);
using WaveFinalizeFn = void(OXMPLUGIN_CALL *)(void);
using WaveSetFileFunctionsFn = int32_t(OXMPLUGIN_CALL *)(const FileFunctions *);
using WaveOpenFn = int32_t(OXMPLUGIN_CALL *)(const char *, int32_t);
using WaveCloseFn = int32_t(OXMPLUGIN_CALL *)(int32_t);
using WaveReadFn = int32_t(OXMPLUGIN_CALL *)(int32_t, void *, int32_t);
using WaveLseekFn = int32_t(OXMPLUGIN_CALL *)(int32_t, int32_t, int32_t);
using WaveGetFileInfoFn = int32_t(OXMPLUGIN_CALL *)(int32_t, PcmFormat *);
