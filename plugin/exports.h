// The plug-in's process-wide state. Owned and written by exports.cpp; the stream decoding
// reads the working size, the file functions and the conversion.
#pragma once
#include <cstdint>

#include "plugin/builtin_files.h"
#include "plugin/oxvorbis.h"
#include "plugin/pcm.h"
#include "plugin/stream.h"

using StreamTable = StreamSlot *;

struct PluginState {
    bool initialised = false;
    int32_t streamCount = 0;
    int32_t bufferSize = 0; // bytes per file read; samples per sample buffer; a multiple of 4
    StreamTable streams = nullptr;
    FileFunctions fileFunctions = builtinFileFunctions;
    BlockConversion blockConversion = convertBlockScalar; // chosen at Initialize
    // The SSE control register may be used; asked at Initialize, which every Open and Read
    // follows. A function-local static here would bring in the runtime's thread-safe guard,
    // and with it the unwinder and its process-wide exception handler.
    bool withSse = false;
};

extern PluginState pluginState;
