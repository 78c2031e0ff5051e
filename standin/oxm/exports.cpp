// The 16 operations the host calls, each traced with its arguments and results.
#include <windows.h>

#include <cstring>
#include <vector>

#include "host/engine/oxm_api.h"
#include "standin/oxm/display.h"
#include "standin/oxm/host_calls.h"
#include "standin/oxm/script_run.h"
#include "standin/oxm/sound.h"
#include "standin/oxm/strict.h"
#include "standin/oxm/trace_log.h"
#include "standin/oxm/variables.h"

// Set by DllMain. The display's window class and window are created with this handle, not with the
// instance the host passes to OXM_Initialize.
HINSTANCE engineModule;

namespace {
// True from a successful OXM_Initialize to the next OXM_Finalize.
bool initialised;
constexpr int32_t kDefaultVariables = 20480;
constexpr int32_t kMaxVariables = 1 << 20;

constexpr uint32_t kVersion[4] = {1, 0, 0, 1};
const char kVersionText[] = "VESK stand-in engine";

bool failureRequested() {
    // A test's way to make the start fail: the file in the current folder.
    return GetFileAttributesA("OXMFAIL.TXT") != INVALID_FILE_ATTRIBUTES;
}

// Strict: a real engine may need to be initialised for anything but OXM_Initialize.
void checkInitialised(const char *operation) {
    if (!initialised && strictNow()) strictFault("%s while not initialised", operation);
}

// Strict: starting or stopping while a modal loop runs on this thread or one of the engine's.
void checkNoBox(const char *operation) {
    // The calling thread is put in front of the engine's own, so the check covers a modal loop of
    // the host that this call was made from.
    if (!strictNow()) return;
    std::vector<DWORD> threads = engineThreads();
    threads.insert(threads.begin(), GetCurrentThreadId());
    checkBoxes(operation, threads);
}
} // namespace

extern "C" {

// Returns the display window, or null when the engine is already running, a failure is requested,
// the main window is not valid or the display cannot be opened. The trace line is written after
// the work, so that it can show the result.
HWND WINAPI OXM_Initialize(HWND mainWindow, HINSTANCE instance, int32_t a, int32_t b) {
    HWND result = nullptr;
    // A refused second start keeps the settings of the first.
    bool fresh = !initialised;
    if (fresh) readStrictSettings();
    if (!initialised && !failureRequested() && IsWindow(mainWindow)) {
        // The variables are set up before the display and dropped again if it fails. A count
        // outside 1 to 1048576 selects the default: b = 0 gives 20480 variables, as does b =
        // 1048577.
        resetVariables(b > 0 && b <= kMaxVariables ? b : kDefaultVariables);
        if (openDisplay(engineModule, mainWindow)) {
            initialised = true;
            result = displayWindow;
            if (strictSettings.on) startWorker();
        } else {
            resetVariables(0);
        }
    }
    traceFormat("OXM_Initialize %s %s %d %d -> %s", traceHandle(mainWindow).c_str(), traceHandle(instance).c_str(),
                int(a), int(b), traceHandle(result).c_str());
    if (fresh) traceStrictSettings();
    return result;
}

// The script state is reset first, because a script draws on the display and calls host functions,
// which are taken away further down. The host has to register its functions again after the next
// start, since the table is emptied here.
void WINAPI OXM_Finalize() {
    traceLine("OXM_Finalize");
    checkInitialised("OXM_Finalize");
    resetScriptState();
    endWorker();
    closeSound();
    closeDisplay();
    clearHostFunctions();
    resetVariables(0);
    initialised = false;
}

void WINAPI OXM_SetSearchPath(const char *path) {
    traceFormat("OXM_SetSearchPath %s", traceText(path).c_str());
    checkInitialised("OXM_SetSearchPath");
}

void WINAPI OXM_SetCdromDrive(uint32_t letter) {
    traceFormat("OXM_SetCdromDrive %u", unsigned(letter));
    checkInitialised("OXM_SetCdromDrive");
}

void WINAPI OXM_RegisterArchive(const char *name) {
    traceFormat("OXM_RegisterArchive %s", traceText(name).c_str());
    checkInitialised("OXM_RegisterArchive");
}

void WINAPI OXM_RegisterFunction(HostFunction function, int32_t id) {
    traceFormat("OXM_RegisterFunction %d %s", int(id), traceHandle(reinterpret_cast<const void *>(function)).c_str());
    checkInitialised("OXM_RegisterFunction");
    registerHostFunction(function, id);
}

void WINAPI OXM_StartScript(const char *name) {
    traceFormat("OXM_StartScript %s", traceText(name).c_str());
    checkInitialised("OXM_StartScript");
    checkNoBox("OXM_StartScript");
    // checkInitialised speaks up only in strict mode, so the start needs its own refusal, which
    // leaves a script error in the trace.
    if (!initialised) {
        traceLine("script error 0: engine not initialised");
        return;
    }
    startScript(name);
}

void WINAPI OXM_StopScript() {
    traceLine("OXM_StopScript");
    checkInitialised("OXM_StopScript");
    checkNoBox("OXM_StopScript");
    stopScript();
}

void WINAPI OXM_Suspend() {
    traceLine("OXM_Suspend");
    checkInitialised("OXM_Suspend");
    suspendScript();
}

void WINAPI OXM_Resume() {
    traceLine("OXM_Resume");
    checkInitialised("OXM_Resume");
    resumeScript();
}

void WINAPI OXM_ChangeSoundStatus(uint32_t status) {
    traceFormat("OXM_ChangeSoundStatus 0x%08X", unsigned(status));
    checkInitialised("OXM_ChangeSoundStatus");
    soundStatus = status;
}

void WINAPI OXM_ChangeDisplayStatus(uint32_t status) {
    traceFormat("OXM_ChangeDisplayStatus 0x%08X", unsigned(status));
    checkInitialised("OXM_ChangeDisplayStatus");
    displayStatus = status;
}

// The returned block passes to the host. Null, with a size of 0 where size is given, stands both
// for variables that could not be encoded and for memory that could not be had.
HLOCAL WINAPI OXM_GetExternalVariables(int32_t first, int32_t count, int32_t *size, int32_t flag) {
    std::vector<uint8_t> bytes;
    HLOCAL block = nullptr;
    // Traced while the variables are still locked, so that the line stands between the script's
    // statements exactly where the read did (tests date what a save holds by it).
    encodeVariables(first, count, bytes, [&](bool encoded) {
        if (encoded) {
            block = LocalAlloc(LMEM_MOVEABLE, bytes.size());
            // A movable block of zero bytes cannot be locked, so an empty encoding would end in
            // the branch below, as null, like any other failed lock.
            if (void *p = block ? LocalLock(block) : nullptr) {
                memcpy(p, bytes.data(), bytes.size());
                LocalUnlock(block);
            } else if (block) {
                LocalFree(block);
                block = nullptr;
            }
        }
        if (block)
            traceFormat("OXM_GetExternalVariables %d %d %d -> %d", int(first), int(count), int(flag),
                        int(bytes.size()));
        else traceFormat("OXM_GetExternalVariables %d %d %d -> null", int(first), int(count), int(flag));
    });
    if (size) *size = block ? int32_t(bytes.size()) : 0;
    checkInitialised("OXM_GetExternalVariables");
    return block;
}

void WINAPI OXM_SetExternalVariables(int32_t first, int32_t count, HLOCAL block, int32_t last) {
    // The block stays the host's: read, never released.
    int32_t set = 0;
    size_t size = 0;
    // The handle is tested before its size and contents are asked for. A null or invalid one sets
    // nothing and is traced with size 0 and result 0.
    if (block && LocalFlags(block) != LMEM_INVALID_HANDLE) {
        size = LocalSize(block);
        if (auto *bytes = static_cast<const uint8_t *>(LocalLock(block))) {
            set = decodeVariables(first, count, bytes, size);
            LocalUnlock(block);
        }
    }
    traceFormat("OXM_SetExternalVariables %d %d %u %d -> %d", int(first), int(count), unsigned(size), int(last),
                int(set));
    checkInitialised("OXM_SetExternalVariables");
}

// The picture is returned whole whatever params holds: its values go only into the trace. When it
// is not null it must point to four integers. At up to 11 characters each, with three spaces and
// the NUL, they take at most 48 of record's 64 bytes.
HLOCAL WINAPI OXM_GetScreenSnapshot(int32_t *params, int32_t *output, int32_t flag) {
    HLOCAL block = takeSnapshot();
    if (output) *output = block ? int32_t(kSnapshotSize) : 0;
    char record[64] = "null";
    if (params)
        snprintf(record, sizeof record, "%d %d %d %d", int(params[0]), int(params[1]), int(params[2]), int(params[3]));
    if (block) traceFormat("OXM_GetScreenSnapshot %s %d -> %u", record, int(flag), unsigned(kSnapshotSize));
    else traceFormat("OXM_GetScreenSnapshot %s %d -> null", record, int(flag));
    checkInitialised("OXM_GetScreenSnapshot");
    return block;
}

// The host's record must have room for 128 bytes. The four version numbers fill the first 16, the
// text with its NUL takes the next 21, up to byte 37, and the rest stays zero.
void WINAPI OXM_GetDLLVersion(void *record128) {
    if (record128) {
        auto *bytes = static_cast<uint8_t *>(record128);
        memset(bytes, 0, 128);
        memcpy(bytes, kVersion, sizeof kVersion);
        memcpy(bytes + 16, kVersionText, sizeof kVersionText);
    }
    traceFormat("OXM_GetDLLVersion -> %u %u %u %u %s", kVersion[0], kVersion[1], kVersion[2], kVersion[3],
                traceText(kVersionText).c_str());
    checkInitialised("OXM_GetDLLVersion");
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void *) {
    if (reason == DLL_PROCESS_ATTACH) {
        engineModule = module;
        // Thread starts and ends need no work here, so Windows is told not to report them.
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

} // extern "C"
