// What the plug-in's tests share in both trees: the plug-in loaded by name from its library,
// counters of its live allocations and of the process's open handles, temporary folders.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/oxvorbis.h"

using Bytes = std::vector<uint8_t>;

// The ten exports, bound by name from the library that the engine would load.
struct Plugin {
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

// Loads the library once per process; a missing library or export fails the test run.
const Plugin &plugin();
// How many of the ten names the library exports (all ten when plugin() succeeded).
int exportedNameCount();

// Allocations made and not yet released, counted from the first call. Natively these are the
// whole process's (allocator hooks); under Windows the plug-in's own (its imports of the C
// runtime's allocator are redirected through counters).
int64_t liveAllocations();
bool allocationsCounted(); // false in a native build without AddressSanitizer

// Sets VESK_OXVORBIS_SCALAR, which the plug-in reads at Initialize ("1" forces the scalar
// conversion); null removes it.
void setScalarConversionVariable(const char *value);
inline void forceScalarConversion(bool forced) {
    setScalarConversionVariable(forced ? "1" : nullptr);
}

// Open file handles (descriptors) of the process.
int openHandleCount();

// Reads from a handle that the plug-in's built-in open returned.
int32_t FILE_CALL platformRead(int32_t handle, void *destination, int32_t count);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    // Writes a file into the folder and returns its full name.
    std::string write(const std::string &name, const Bytes &bytes) const;
    std::string pathOf(const std::string &name) const;

  private:
    std::filesystem::path path_;
};
