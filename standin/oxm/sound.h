// Ogg sound through the wave plug-in oxvorbis.dll, loaded from the engine's own folder (the
// program folder in a game) on first use and driven in its documented order.
#pragma once
#include <cstdint>
#include <string>

struct Decoded {
    int32_t channels = 0;
    int32_t rate = 0;
    int32_t bytes = 0; // decoded PCM bytes; -1 when the file could not be decoded
};

// Decodes the file whole through the plug-in and traces the outcome.
Decoded decodeSound(const std::string &name);
// Finalizes and unloads the plug-in if it was loaded.
void closeSound();
