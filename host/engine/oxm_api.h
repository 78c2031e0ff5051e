// The script engine's operations as the host calls them. All are stdcall; host functions that
// the engine calls back use the C convention.
#pragma once
#include <windows.h>
#include <array>
#include <cstdint>

using HostFunction = HLOCAL(__cdecl *)(HLOCAL argument);

using OxmSetExternalVariables = void(WINAPI *)(int32_t first, int32_t count, HLOCAL block, int32_t zero);
using OxmGetExternalVariables = HLOCAL(WINAPI *)(int32_t first, int32_t count, int32_t *size, int32_t flag);
using OxmGetScreenSnapshot = HLOCAL(WINAPI *)(int32_t *params, int32_t *output, int32_t flag);
using OxmNoArgument = void(WINAPI *)();
using OxmText = void(WINAPI *)(const char *text);
using OxmWord = void(WINAPI *)(uint32_t value);
using OxmGetDLLVersion = void(WINAPI *)(void *record128);
using OxmInitialize = HWND(WINAPI *)(HWND mainWindow, HINSTANCE instance, int32_t a, int32_t b);
// The two numbers that OXM_Initialize is given after the window and the instance; what they
// mean is the engine's.
inline constexpr int32_t kEngineInitializeA = 48, kEngineInitializeB = 20480;
// The parameter record that OXM_GetScreenSnapshot is given; what it means is the engine's.
inline constexpr std::array<int32_t, 4> kSnapshotParameters = {-16, 0, 0, 0};
using OxmRegisterFunction = void(WINAPI *)(HostFunction function, int32_t id);

// The 16 operations, each looked up by its export's name (bindEngine).
struct EngineBinding {
    OxmSetExternalVariables setExternalVariables;
    OxmGetExternalVariables getExternalVariables;
    OxmGetScreenSnapshot getScreenSnapshot;
    OxmNoArgument suspend;
    OxmNoArgument resume;
    OxmNoArgument stopScript;
    OxmText startScript;
    OxmWord changeDisplayStatus;
    OxmWord changeSoundStatus;
    OxmGetDLLVersion getDLLVersion;
    OxmInitialize initialize;
    OxmNoArgument finalize;
    OxmText setSearchPath;
    OxmWord setCdromDrive;
    OxmText registerArchive;
    OxmRegisterFunction registerFunction;
};

// Filled by bindEngine; tests may fill it with their own functions.
extern EngineBinding engine;

// Looks up the 16 operations in the loaded library. Returns null when all were found,
// otherwise the name of the first one that is missing (the binding is then incomplete).
const char *bindEngine(HMODULE library);
