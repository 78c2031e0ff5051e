// A wave plug-in that records how the engine drives it. Its "decoding" hands out the file's
// own bytes, read through the file functions the engine gave it, as one channel at 8000 Hz.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "plugin/oxvorbis.h"

namespace {
std::string calls;
FileFunctions files;
bool engineFiles; // set only by SetFileFunctions after Initialize
std::string data;
size_t delivered;
// Minus one means no file is open. This is the engine's own file handle; callers know the one
// stream it feeds as handle 0.
int32_t file = -1;

// Each call becomes one line of at most 255 characters, ended by a newline on which the reader
// splits the log.
void note(const char *format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    calls += line;
    calls += '\n';
}
} // namespace

extern "C" {

// The pointer is good only until the next recorded call, which may move the string, and dies with
// the unload, so the caller copies the text.
const char *__stdcall FAKE_Calls() {
    return calls.c_str();
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_GetPluginInfo(PluginInfo *record) {
    note("GetPluginInfo");
    memset(record, 0, sizeof *record);
    record->words[0] = record->words[1] = 1;
    strcpy(record->description, "FAKE.DLL\nrecords its calls");
    return 0;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_GetSupportedExtensions(char *buffer, int32_t size) {
    note("GetSupportedExtensions %d", int(size));
    if (size < 4) return -1;
    memcpy(buffer, "OGG", 4);
    return 1;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Initialize(int32_t count, int32_t size) {
    note("Initialize %d %d", int(count), int(size));
    engineFiles = false; // the built-in functions, which this fake does not have
    return 0;
}

void OXMPLUGIN_CALL OXMPLUGIN_wave_Finalize() {
    note("Finalize");
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_SetFileFunctions(const FileFunctions *record) {
    // Double negation turns each pointer into 0 or 1, so the sum counts the functions present; a
    // null record counts 0.
    int entries = record ? !!record->open + !!record->close + !!record->read + !!record->seek : 0;
    note("SetFileFunctions %d", entries);
    if (record && entries == 4) {
        files = *record;
        engineFiles = true;
    }
    return 0;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Open(const char *name, int32_t ignored) {
    note("Open %s %d", name, int(ignored));
    if (!engineFiles || file >= 0) return -1;
    file = files.open(name, 0);
    if (file < 0) return -1;
    // The whole file is read now, in pieces of up to 1000 bytes, until a read gives 0 or less;
    // Read then serves from memory.
    data.clear();
    delivered = 0;
    char buffer[1000];
    int32_t got;
    while ((got = files.read(file, buffer, sizeof buffer)) > 0) data.append(buffer, size_t(got));
    return 0;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_GetFileInfo(int32_t handle, PcmFormat *record) {
    note("GetFileInfo %d", int(handle));
    *record = PcmFormat{1, 1, 8000, 16000, 2, 16, 0};
    return handle == 0 ? 0 : -1;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Read(int32_t handle, void *destination, int32_t count) {
    note("Read %d %d", int(handle), int(count));
    if (handle != 0 || count <= 0) return handle != 0 ? -1 : 0;
    // Hands out what is left or what is asked, whichever is less: 150000 bytes read by 65536 give
    // 65536, 65536 and 18928, and after that 0.
    size_t n = data.size() - delivered < size_t(count) ? data.size() - delivered : size_t(count);
    memcpy(destination, data.data() + delivered, n);
    delivered += n;
    return int32_t(n);
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Close(int32_t handle) {
    note("Close %d", int(handle));
    if (handle != 0) return -1;
    if (file >= 0) files.close(file);
    file = -1;
    return 0;
}

int32_t OXMPLUGIN_CALL OXMPLUGIN_wave_Lseek(int32_t handle, int32_t, int32_t) {
    note("Lseek %d", int(handle));
    return -1;
}

} // extern "C"
