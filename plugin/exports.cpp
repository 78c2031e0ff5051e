// The ten exports: the plug-in's description, its table of streams and the binding of the
// file functions through which the streams are read.
#include "plugin/exports.h"

#include <cstdlib>
#include <cstring>

#include "plugin/builtin_files.h"
#include "plugin/fp_environment.h"
#include "plugin/processor.h"

// Starts with initialised false, so handleInRange refuses every handle until Initialize has
// succeeded.
PluginState pluginState;

namespace {

constexpr int32_t defaultStreamCount = 16;
constexpr int32_t defaultBufferSize = 4096;
constexpr int32_t largestBufferSize = 0x7FFFFFFC; // the largest positive multiple of 4

const char description[] = "OXVORBIS.DLL\n"
                           "Ogg Vorbis Interface\n"
                           "Ogg Vorbis and Xiphophorus are trademarks(TM) of Xiphopphorus.";
// sizeof counts the closing NUL, so the text is checked to fit together with its terminator.
static_assert(sizeof description <= pluginDescriptionSize);

// libvorbis decodes in the default floating-point environment, from the construction to the
// end of the scope (when switch is set); the caller's comes back then.
struct DefaultFpEnvironment {
    // Filled by the constructor and handed back by the destructor, on whichever path the scope is
    // left.
    SavedFpEnvironment saved;
    explicit DefaultFpEnvironment(bool switchNow = true) {
        if (switchNow) enterDefaultFpEnvironment(saved, pluginState.withSse);
        else saved.x87Changed = saved.sseChanged = false;
    }
    ~DefaultFpEnvironment() { leaveDefaultFpEnvironment(saved); }
    // Not copyable, since a copy would restore the same saved environment a second time.
    DefaultFpEnvironment(const DefaultFpEnvironment &) = delete;
    DefaultFpEnvironment &operator=(const DefaultFpEnvironment &) = delete;
};

// Checks the table's range only: the handle of a slot that holds no stream passes as well.
bool handleInRange(int32_t handle) {
    return pluginState.initialised && handle >= 0 && handle < pluginState.streamCount;
}

} // namespace

int32_t OXMPLUGIN_CALL OXMPLUGIN_GetPluginInfo(PluginInfo *record) {
    if (record == nullptr) return -1;
    const int32_t words[5] = {1, 1, 0, 0, 0};
    memcpy(record->words, words, sizeof words);
    memset(record->description, 0, sizeof record->description);
    memcpy(record->description, description, sizeof description);
    return 0;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_GetSupportedExtensions(char *buffer, int32_t size) {
    // The three letters and their NUL take 4 bytes, hence the least size.
    if (buffer == nullptr || size < 4) return -1;
    memcpy(buffer, "OGG", 4);
    return 1;
}

// A second call is refused until Finalize has run. pluginState is written only once the table
// exists, so a failed call leaves it as it was.
int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Initialize(int32_t count, int32_t size) {
    if (pluginState.initialised) return -1;
    if (count <= 0) count = defaultStreamCount;
    if (size <= 0) size = defaultBufferSize;
    // Rounding a larger size up would leave the positive range.
    if (size > largestBufferSize) return -1;
    // Rounds up to a multiple of 4: 4097 becomes 4100, while 4096 stays.
    size = (size + 3) & ~3;

    StreamTable table = static_cast<StreamTable>(calloc(size_t(count), sizeof(StreamSlot)));
    if (table == nullptr) return -1;
    // Open and Finalize ask holdsStream about every slot they pass, so each must be a proper free
    // slot before the table is published.
    for (int32_t i = 0; i < count; ++i) makeFreeSlot(table[i]);

    pluginState.streams = table;
    pluginState.streamCount = count;
    pluginState.bufferSize = size;
    // Puts the built-in functions back, so a host's own must be set after Initialize to take
    // effect.
    pluginState.fileFunctions = builtinFileFunctions;
    pluginState.blockConversion = chooseBlockConversion(processorHasSse2(), scalarConversionForced());
    pluginState.withSse = processorHasSse();
    pluginState.initialised = true;
    return 0;
}

void OXMPLUGIN_CALL OXMPLUGIN_wave_Finalize(void) {
    if (!pluginState.initialised) return;
    // Held streams are closed while the table still exists, because their slots lie in it.
    for (int32_t i = 0; i < pluginState.streamCount; ++i)
        if (holdsStream(pluginState.streams[i])) closeStream(pluginState.streams[i]);
    free(pluginState.streams);
    pluginState.streams = nullptr;
    pluginState.streamCount = 0;
    pluginState.initialised = false;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_SetFileFunctions(const FileFunctions *record) {
    if (record == nullptr) {
        pluginState.fileFunctions = builtinFileFunctions;
        return 0;
    }
    // A null member keeps the function in force, so a record with only read set replaces read and
    // leaves the other three.
    if (record->open != nullptr) pluginState.fileFunctions.open = record->open;
    if (record->close != nullptr) pluginState.fileFunctions.close = record->close;
    if (record->read != nullptr) pluginState.fileFunctions.read = record->read;
    if (record->seek != nullptr) pluginState.fileFunctions.seek = record->seek;
    return 0;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Open(const char *name, int32_t) {
    // Refused before anything happens: no table is made and no file function called.
    if (name == nullptr) return -1;
    // A first Open without Initialize makes the table with the defaults, 16 slots and 4096 bytes.
    if (!pluginState.initialised && OXMPLUGIN_wave_Initialize(0, 0) != 0) return -1;
    for (int32_t i = 0; i < pluginState.streamCount; ++i) {
        // The handle is the index of the first free slot: with 0 and 2 held, the next stream gets
        // 1.
        if (holdsStream(pluginState.streams[i])) continue;
        // Created only here, because the constructor reads withSse, which Initialize sets.
        const DefaultFpEnvironment environment;
        // Only this one slot is tried: when openStream fails, the call ends with -1 and does not
        // go on to the next.
        return openStream(pluginState.streams[i], name) == 0 ? i : -1;
    }
    return -1;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Close(int32_t handle) {
    if (!handleInRange(handle)) return -1;
    closeStream(pluginState.streams[handle]);
    return 0;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Read(int32_t handle, void *destination, int32_t count) {
    if (!handleInRange(handle)) return -1;
    // A count of 0 or less stores nothing, so it needs no destination.
    if (count <= 0) return 0;
    if (destination == nullptr) return -1;
    // readDecodes is asked before readStream runs, with the same slot and count, and a read for
    // which it says no leaves the caller's environment alone.
    const DefaultFpEnvironment environment(readDecodes(pluginState.streams[handle], count));
    return readStream(pluginState.streams[handle], destination, count);
}

// Refuses every call, whatever the handle, and touches no state.
int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Lseek(int32_t, int32_t, int32_t) {
    return -1;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_GetFileInfo(int32_t handle, PcmFormat *record) {
    if (!handleInRange(handle) || record == nullptr) return -1;
    const StreamSlot &slot = pluginState.streams[handle];
    // Unsigned arithmetic: a damaged header may give any rate.
    const uint32_t channels = uint32_t(slot.channels);
    const uint32_t rate = uint32_t(slot.rate);
    // Samples are 16-bit, 2 bytes for each channel: stereo at 44100 gives 176400 bytes a second
    // and 4 bytes a frame.
    const PcmFormat format = {1, uint16_t(channels), rate, channels * rate * 2, uint16_t(channels * 2), 16, 0};
    memcpy(record, &format, sizeof format);
    return 0;
}
