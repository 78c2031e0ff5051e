#include "host/engine/lifecycle.h"

#include <cstdio>

#include "host/engine/oxm_api.h"
#include "host/engine/paths.h"
#include "host/engine/script_gate.h"
#include "host/engine/spin_flags.h"
#include "host/engine/startup.h"
#include "host/functions/host_functions.h"
#include "host/functions/movie.h"
#include "host/saves/saves.h"
#include "host/settings/settings.h"
#include "host/window/commands.h"
#include "host/window/display.h"

HWND engineWindow;
volatile LONG engineReady;
UINT previousErrorMode;
int32_t wave2Present;
int32_t markerPresent;
volatile LONG firstQueryPending;
volatile LONG quitPosted;
int32_t mediaDriveLetter = 255;
StartProgress startProgress;

namespace {
constexpr int32_t kNoDrive = 255;
constexpr char kMarkerName[] = "VESK04.ID";

void giveMediaDrive() {
    if (mediaDriveLetter == kNoDrive) return;
    if (!wave2Present) {
        char path[16];
        snprintf(path, sizeof path, "%c:\\DATA\\", char(mediaDriveLetter));
        engine.setSearchPath(path);
    }
    engine.setCdromDrive(uint32_t(mediaDriveLetter));
}
} // namespace

bool claimEngine() {
    return InterlockedCompareExchange(&engineReady, 0, 1) == 1;
}

void releaseEngine() {
    InterlockedExchange(&engineReady, 1);
}

LRESULT startEngine(HWND window, WPARAM wParam, LPARAM lParam) {
    const auto *creation = reinterpret_cast<const CREATESTRUCTA *>(lParam);
    const HINSTANCE instance = creation->hInstance;
    mainWindow = window;
    previousErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    mainMenu = GetMenu(window);
    menuBarShown = true;
    quitPosted = 0;
    SetWindowLongA(window, GWL_STYLE, kWindowedStyle);
    applyWindowedPlacement(window, HWND_TOP);

    LoadSettings();
    SetMenuChecks(SCREEN_GROUP, screenMode);
    SetMenuChecks(BGM_GROUP, bgmMode);
    SetMenuChecks(VOICE_GROUP, voiceMode);
    acquireFlag(&catalogueLock);
    scanSlotCatalogue(0);
    scanSlotCatalogue(1);
    releaseFlag(&catalogueLock);
    relabelSlotMenu();

    engineWindow = engine.initialize(window, instance, 48, 20480);
    if (!engineWindow) {
        hostMessageBox(window, "OXM.DLLの初期化に失敗しました", "エラー", MB_OK);
        DestroyWindow(window);
        return DefWindowProcA(window, WM_CREATE, wParam, lParam);
    }
    startProgress.engineInitialised = true;

    wave2Present = fileExists("WAVE\\WAVE2.OXK");
    markerPresent = fileExists(kMarkerName);
    firstQueryPending = 1;
    // A game started from its CD-ROM reads its data from there.
    mediaDriveLetter = findMediaDrive(kMarkerName);
    giveMediaDrive();
    registerArchives();
    registerHostFunctions();
    startMovieModule(window, instance, engineWindow, 128, 129, 130);
    engine.changeSoundStatus(SoundStatus);
    if (screenMode == CMD_SCREEN_FULL) SwitchScreenMode(CMD_SCREEN_FULL, window);
    advanceScriptRun();
    startProgress.scriptStarted = true;
    engine.startScript(scriptName);
    releaseEngine();
    return DefWindowProcA(window, WM_CREATE, wParam, lParam);
}

// Undoes what the start got done, after the work in flight is over: a failed start writes no
// system saves, stops no script, finalizes no engine and leaves the display alone.
LRESULT teardownEngine(HWND window, WPARAM wParam, LPARAM lParam) {
    beginFinalStop();
    dropHeldCommands();
    if (startProgress.scriptStarted) {
        // A save in progress finishes first; what the script sends meanwhile answers at once.
        waitForHostCalls();
        writeSystemSaves();
    }
    shutdownMovieModule();
    if (startProgress.scriptStarted) engine.stopScript();
    if (startProgress.engineInitialised) engine.finalize();
    if (screenMode == CMD_SCREEN_FULL && fullScreenEntered()) ChangeDisplayMode(0, 0, 0);
    SetErrorMode(previousErrorMode);
    PostQuitMessage(0);
    return DefWindowProcA(window, WM_DESTROY, wParam, lParam);
}

void registerArchives() {
    char name[16];
    for (int n = 9; n >= 0; --n) {
        snprintf(name, sizeof name, "DATA%d.OXK", n);
        engine.registerArchive(name);
    }
    engine.registerArchive("DATA.OXK");
}

Restart restartScript(int32_t slot) {
    if (engineReady != 1) return Restart::notReady;
    switch (beginStop()) {
    case StopStart::held: return Restart::held;
    case StopStart::refused: return Restart::refused;
    case StopStart::begun: break;
    }
    if (!claimEngine()) {
        endStop();
        return Restart::notReady;
    }
    // The old script's host calls end first (those that would wait for this thread answer at
    // once), so that the engine's stop never waits for a script blocked in one.
    waitForHostCalls();
    writeSystemSaves();
    engine.stopScript();
    advanceScriptRun();
    endStop();
    registerArchives();
    pendingSlot = slot;
    engine.startScript(scriptName);
    releaseEngine();
    return Restart::done;
}

int32_t fileExists(const char *path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    return 1;
}

int32_t findMediaDrive(const char *marker) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char root[4] = {letter, ':', '\\', 0};
        if (GetDriveTypeA(root) != DRIVE_CDROM) continue;
        char path[kPathCapacity];
        if (!joinPath(root, marker, path, sizeof path)) continue;
        if (fileExists(path)) return letter;
    }
    return kNoDrive;
}
