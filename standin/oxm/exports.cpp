// The 16 operations the host calls, each traced with its arguments and results.
#include <windows.h>

#include <cstring>
#include <vector>

#include "host/engine/oxm_api.h"
#include "standin/oxm/display.h"
#include "standin/oxm/host_calls.h"
#include "standin/oxm/script_run.h"
#include "standin/oxm/sound.h"
#include "standin/oxm/trace_log.h"
#include "standin/oxm/variables.h"

HINSTANCE engineModule;

namespace {
bool initialised;
constexpr int32_t kDefaultVariables = 20480;
constexpr int32_t kMaxVariables = 1 << 20;

constexpr uint32_t kVersion[4] = {1, 0, 0, 1};
const char kVersionText[] = "VESK stand-in engine";

bool failureRequested() {
    // A test's way to make the start fail: the file in the current folder.
    return GetFileAttributesA("OXMFAIL.TXT") != INVALID_FILE_ATTRIBUTES;
}
} // namespace

extern "C" {

HWND WINAPI OXM_Initialize(HWND mainWindow, HINSTANCE instance, int32_t a, int32_t b) {
    HWND result = nullptr;
    if (!initialised && !failureRequested() && IsWindow(mainWindow)) {
        resetVariables(b > 0 && b <= kMaxVariables ? b : kDefaultVariables);
        if (openDisplay(engineModule, mainWindow)) {
            initialised = true;
            result = displayWindow;
        } else {
            resetVariables(0);
        }
    }
    traceFormat("OXM_Initialize %s %s %d %d -> %s", traceHandle(mainWindow).c_str(), traceHandle(instance).c_str(),
                int(a), int(b), traceHandle(result).c_str());
    return result;
}

void WINAPI OXM_Finalize() {
    traceLine("OXM_Finalize");
    resetScriptState();
    closeSound();
    closeDisplay();
    clearHostFunctions();
    resetVariables(0);
    initialised = false;
}

void WINAPI OXM_SetSearchPath(const char *path) { traceFormat("OXM_SetSearchPath %s", traceText(path).c_str()); }

void WINAPI OXM_SetCdromDrive(uint32_t letter) { traceFormat("OXM_SetCdromDrive %u", unsigned(letter)); }

void WINAPI OXM_RegisterArchive(const char *name) {
    traceFormat("OXM_RegisterArchive %s", traceText(name).c_str());
}

void WINAPI OXM_RegisterFunction(HostFunction function, int32_t id) {
    traceFormat("OXM_RegisterFunction %d %s", int(id), traceHandle(reinterpret_cast<const void *>(function)).c_str());
    registerHostFunction(function, id);
}

void WINAPI OXM_StartScript(const char *name) {
    traceFormat("OXM_StartScript %s", traceText(name).c_str());
    if (!initialised) {
        traceLine("script error 0: engine not initialised");
        return;
    }
    startScript(name);
}

void WINAPI OXM_StopScript() {
    traceLine("OXM_StopScript");
    stopScript();
}

void WINAPI OXM_Suspend() {
    traceLine("OXM_Suspend");
    suspendScript();
}

void WINAPI OXM_Resume() {
    traceLine("OXM_Resume");
    resumeScript();
}

void WINAPI OXM_ChangeSoundStatus(uint32_t status) {
    traceFormat("OXM_ChangeSoundStatus 0x%08X", unsigned(status));
    soundStatus = status;
}

void WINAPI OXM_ChangeDisplayStatus(uint32_t status) {
    traceFormat("OXM_ChangeDisplayStatus 0x%08X", unsigned(status));
    displayStatus = status;
}

HLOCAL WINAPI OXM_GetExternalVariables(int32_t first, int32_t count, int32_t *size, int32_t flag) {
    std::vector<uint8_t> bytes;
    HLOCAL block = nullptr;
    if (encodeVariables(first, count, bytes)) {
        block = LocalAlloc(LMEM_MOVEABLE, bytes.size());
        if (void *p = block ? LocalLock(block) : nullptr) {
            memcpy(p, bytes.data(), bytes.size());
            LocalUnlock(block);
        } else if (block) {
            LocalFree(block);
            block = nullptr;
        }
    }
    int32_t length = block ? int32_t(bytes.size()) : 0;
    if (size) *size = length;
    if (block) traceFormat("OXM_GetExternalVariables %d %d %d -> %d", int(first), int(count), int(flag), int(length));
    else traceFormat("OXM_GetExternalVariables %d %d %d -> null", int(first), int(count), int(flag));
    return block;
}

void WINAPI OXM_SetExternalVariables(int32_t first, int32_t count, HLOCAL block, int32_t last) {
    // The block stays the host's: read, never released.
    int32_t set = 0;
    size_t size = 0;
    if (block && LocalFlags(block) != LMEM_INVALID_HANDLE) {
        size = LocalSize(block);
        if (auto *bytes = static_cast<const uint8_t *>(LocalLock(block))) {
            set = decodeVariables(first, count, bytes, size);
            LocalUnlock(block);
        }
    }
    traceFormat("OXM_SetExternalVariables %d %d %u %d -> %d", int(first), int(count), unsigned(size), int(last),
                int(set));
}

HLOCAL WINAPI OXM_GetScreenSnapshot(int32_t *params, int32_t *output, int32_t flag) {
    HLOCAL block = takeSnapshot();
    if (output) *output = block ? int32_t(kSnapshotSize) : 0;
    char record[64] = "null";
    if (params)
        snprintf(record, sizeof record, "%d %d %d %d", int(params[0]), int(params[1]), int(params[2]), int(params[3]));
    if (block) traceFormat("OXM_GetScreenSnapshot %s %d -> %u", record, int(flag), unsigned(kSnapshotSize));
    else traceFormat("OXM_GetScreenSnapshot %s %d -> null", record, int(flag));
    return block;
}

void WINAPI OXM_GetDLLVersion(void *record128) {
    if (record128) {
        auto *bytes = static_cast<uint8_t *>(record128);
        memset(bytes, 0, 128);
        memcpy(bytes, kVersion, sizeof kVersion);
        memcpy(bytes + 16, kVersionText, sizeof kVersionText);
    }
    traceFormat("OXM_GetDLLVersion -> %u %u %u %u %s", kVersion[0], kVersion[1], kVersion[2], kVersion[3],
                traceText(kVersionText).c_str());
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void *) {
    if (reason == DLL_PROCESS_ATTACH) {
        engineModule = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

} // extern "C"
