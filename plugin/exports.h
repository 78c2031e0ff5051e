// The plug-in's process-wide state. Owned and written by exports.cpp; the stream decoding
// reads the working size and the file functions.
#pragma once
#include <cstdint>

#include "plugin/oxvorbis.h"
#include "plugin/pcm.h"
#include "plugin/stream.h"

using StreamTable = StreamSlot *;

extern bool initialised;
extern int32_t streamCount;
extern int32_t bufferSize;  // bytes per file read; samples per sample buffer; a multiple of 4
extern StreamTable streams;
extern FileFunctions fileFunctions;
extern BlockConversion blockConversion; // chosen at Initialize
