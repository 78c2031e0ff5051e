/*
 * Gives tests an engine binding whose functions note each call as a line of text instead of
 * carrying it out. They format their arguments through recordEngineCall, which appends to one list
 * shared by the whole process; the other two functions copy that list out or empty it. Lines stay
 * from one test to the next until they are cleared. Calls from several threads stand in the order
 * in which they took the lock.
 */
#include "tests/harness/engine_recorder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
std::mutex recordLock;
std::vector<std::string> records;

void WINAPI recordSet(int32_t first, int32_t count, HLOCAL, int32_t last) {
    recordEngineCall("OXM_SetExternalVariables %d %d %d", int(first), int(count), int(last));
}
HLOCAL WINAPI recordGet(int32_t first, int32_t count, int32_t *size, int32_t flag) {
    recordEngineCall("OXM_GetExternalVariables %d %d %d", int(first), int(count), int(flag));
    if (size) *size = 0;
    return nullptr;
}
HLOCAL WINAPI recordSnapshot(int32_t *params, int32_t *, int32_t flag) {
    // Four numbers are read from params, so it must point at that many.
    recordEngineCall("OXM_GetScreenSnapshot %d %d %d %d %d", int(params[0]), int(params[1]), int(params[2]),
                     int(params[3]), int(flag));
    return nullptr;
}
void WINAPI recordSuspend() {
    recordEngineCall("OXM_Suspend");
}
void WINAPI recordResume() {
    recordEngineCall("OXM_Resume");
}
void WINAPI recordStop() {
    recordEngineCall("OXM_StopScript");
}
void WINAPI recordStart(const char *name) {
    recordEngineCall("OXM_StartScript \"%s\"", name);
}
void WINAPI recordDisplayStatus(uint32_t status) {
    recordEngineCall("OXM_ChangeDisplayStatus 0x%08X", unsigned(status));
}
void WINAPI recordSoundStatus(uint32_t status) {
    recordEngineCall("OXM_ChangeSoundStatus 0x%08X", unsigned(status));
}
void WINAPI recordVersion(void *record) {
    recordEngineCall("OXM_GetDLLVersion");
    // The caller's record must have room for these 128 bytes.
    memset(record, 0, 128);
}
HWND WINAPI recordInitialize(HWND, HINSTANCE, int32_t a, int32_t b) {
    recordEngineCall("OXM_Initialize %d %d", int(a), int(b));
    return nullptr;
}
void WINAPI recordFinalize() {
    recordEngineCall("OXM_Finalize");
}
void WINAPI recordSearchPath(const char *path) {
    recordEngineCall("OXM_SetSearchPath \"%s\"", path);
}
void WINAPI recordCdromDrive(uint32_t letter) {
    recordEngineCall("OXM_SetCdromDrive %u", unsigned(letter));
}
void WINAPI recordArchive(const char *name) {
    recordEngineCall("OXM_RegisterArchive \"%s\"", name);
}
void WINAPI recordFunction(HostFunction, int32_t id) {
    recordEngineCall("OXM_RegisterFunction %d", int(id));
}
} // namespace

void recordEngineCall(const char *format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    // A line is cut at 511 characters. It is formatted before the lock is taken, so the lock
    // covers the append alone.
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> hold(recordLock);
    records.emplace_back(line);
}

std::vector<std::string> recordedEngineCalls() {
    std::lock_guard<std::mutex> hold(recordLock);
    // The copy is made while the lock is held, so later calls do not change what the caller got.
    return records;
}

void clearRecordedEngineCalls() {
    std::lock_guard<std::mutex> hold(recordLock);
    records.clear();
}

EngineBinding recordingEngine() {
    // The functions go in by position, in the order EngineBinding declares them. Two with the same
    // signature, such as recordSuspend and recordResume, could be swapped without a compile error.
    return EngineBinding{recordSet,         recordGet,        recordSnapshot,   recordSuspend,
                         recordResume,      recordStop,       recordStart,      recordDisplayStatus,
                         recordSoundStatus, recordVersion,    recordInitialize, recordFinalize,
                         recordSearchPath,  recordCdromDrive, recordArchive,    recordFunction};
}
