// The composition root: the program's entry, the main window's class, and the window's
// creation and destruction work (the start, the teardown, the host functions' registration).
// The one unit that knows every other; nothing includes it but the entry and the tests.
#include "host/root/root.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "host/engine/game_facts.h"
#include "host/engine/host_log.h"
#include "host/engine/host_text.h"
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/save_path.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/functions/host_functions.h"
#include "host/functions/movie.h"
#include "host/resources/resource_ids.h"
#include "host/root/start_log.h"
#include "host/saves/saves.h"
#include "host/saves/stray_files.h"
#include "host/settings/settings.h"
#include "host/window/commands.h"
#include "host/window/display.h"
#include "host/window/main_window.h"
#include "host/window/slot_menu.h"

StartProgress startProgress;

void resetStartProgress() {
    startProgress = StartProgress{};
}

namespace {
constexpr const char *kClassName = kInstanceName;
// The program folder by its own name, from the module's path; empty until the entry finds it.
// Window's thread only.
wchar_t programFolder[MAX_PATH];
constexpr int kMainMenuId = RES_MAIN_MENU;

bool otherCopyRunning() {
    // The handle stays open until the process ends.
    CreateMutexA(nullptr, TRUE, kClassName);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (HWND other = FindWindowA(kClassName, kGameTitle)) {
        if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
        // A box or dialog open over the disabled main window is what takes the player's keys;
        // bringing the main window alone would cover it.
        SetForegroundWindow(GetLastActivePopup(other));
    }
    return true;
}

// Without the current folder in the DLL search, a DLL planted where a shortcut or a dropped file
// starts the game is never loaded in its stead. SetDllDirectoryW is there from XP SP1 on only.
void leaveCurrentFolderOutOfDllSearch() {
    using SetDllDirectoryFunction = BOOL(WINAPI *)(const wchar_t *);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    if (auto setDllDirectory = reinterpret_cast<SetDllDirectoryFunction>(
            reinterpret_cast<void *>(GetProcAddress(kernel, "SetDllDirectoryW"))))
        setDllDirectory(L"");
}

// The parts one after the other into out, as much as fits.
void joinWide(wchar_t *out, size_t cap, std::initializer_list<const wchar_t *> parts) {
    size_t used = 0;
    for (const wchar_t *part : parts) {
        size_t length = wcslen(part);
        if (length > cap - 1 - used) length = cap - 1 - used;
        memcpy(out + used, part, length * sizeof(wchar_t));
        used += length;
    }
    out[used] = 0;
}

// The system's own words for an error, without the line break it ends them with.
void systemReason(DWORD error, wchar_t (&out)[512]) {
    out[0] = 0;
    DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, out,
                                 sizeof out / sizeof out[0], nullptr);
    while (units > 0 && (out[units - 1] == L'\r' || out[units - 1] == L'\n' || out[units - 1] == L' '))
        out[--units] = 0;
    if (units > 0) return;
    // No words for it: its number.
    wchar_t digits[16];
    size_t count = 0;
    do digits[count++] = wchar_t(L'0' + error % 10);
    while ((error /= 10) != 0);
    for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    out[count] = 0;
}

bool refuseStart(const char *text, const wchar_t *name, const wchar_t *function, DWORD error, const char *logged) {
    logRefusedStart(logged, function ? function : name, error);
    wchar_t reason[512];
    systemReason(error, reason);
    const wchar_t *withFunction[] = {name, function, reason};
    const wchar_t *withoutFunction[] = {name, reason};
    if (function) showTextBoxWith(nullptr, text, withFunction, 3, "エラー", MB_OK | MB_ICONERROR);
    else showTextBoxWith(nullptr, text, withoutFunction, 2, "エラー", MB_OK | MB_ICONERROR);
    return false;
}

// Makes the program folder current and binds the engine from it, both found from the module's own
// path: the command line's text is the ANSI code page's (a folder it cannot name comes out as
// "?") and holds a dropped file's path too. The engine names its files relative to the current
// folder in the ANSI code page, so a folder that code page cannot name is entered by its short
// form. False after telling the player what failed.
bool bindProgramFolderAndEngine() {
    wchar_t module[MAX_PATH];
    const DWORD units = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (units == 0 || units >= MAX_PATH || moduleFolderLength(module) == 0)
        return refuseStart("%s を読み込めませんでした。\n%s", L"VESK.exe", nullptr, GetLastError(),
                           "its own path cannot be read:");
    wchar_t folder[MAX_PATH];
    const size_t length = moduleFolderLength(module);
    wmemcpy(folder, module, length);
    folder[length] = 0;
    wmemcpy(programFolder, folder, length + 1);
    logStart(programFolder);
    wchar_t current[MAX_PATH];
    if (!ansiNamedFolder(folder, current)) wmemcpy(current, folder, length + 1);
    if (!SetCurrentDirectoryW(current))
        return refuseStart("%s に移動できませんでした。\n%s", folder, nullptr, GetLastError(),
                           "the program folder cannot be made current:");

    wchar_t shown[MAX_PATH + 8], library[MAX_PATH + 8];
    const size_t currentLength = wcslen(current);
    joinWide(shown, MAX_PATH + 8, {folder, folder[length - 1] == L'\\' ? L"" : L"\\", L"OXM.DLL"});
    joinWide(library, MAX_PATH + 8, {current, current[currentLength - 1] == L'\\' ? L"" : L"\\", L"OXM.DLL"});
    // Its own dependencies are searched for in its folder, as a load-time import's would be.
    HMODULE engineLibrary = LoadLibraryExW(library, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!engineLibrary)
        return refuseStart("%s を読み込めませんでした。\n%s", shown, nullptr, GetLastError(),
                           "the engine cannot be loaded:");
    if (const char *missing = bindEngine(engineLibrary)) {
        wchar_t function[64];
        size_t n = 0;
        for (; missing[n] && n + 1 < 64; ++n) function[n] = wchar_t(missing[n]);
        function[n] = 0;
        return refuseStart("%s に関数 %s が見つかりません。\n%s", shown, function, ERROR_PROC_NOT_FOUND,
                           "the engine lacks the entry point");
    }
    return true;
}

int screenDepth() {
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}

bool registerMainClass(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = GameWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "GAME_ICON");
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = MAKEINTRESOURCEA(kMainMenuId);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0;
}

void reach(StartStep step) {
    startProgress.reached = step;
}

bool startReached(StartStep step) {
    return startProgress.reached >= step;
}

void placeWindow(HWND window) {
    startupState.mainWindow = window;
    engineState.previousErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    displayState.mainMenu = GetMenu(window);
    displayState.menuBarShown = true;
    engineState.quitPosted = 0;
    SetWindowLongA(window, GWL_STYLE, kWindowedStyle);
    applyWindowedPlacement(window, HWND_TOP);
    reach(StartStep::windowPlaced);
}

void loadSettingsIntoMenu() {
    LoadSettings();
    SetMenuChecks(SCREEN_GROUP, settingsState.screenMode);
    SetMenuChecks(BGM_GROUP, settingsState.bgmMode);
    SetMenuChecks(VOICE_GROUP, settingsState.voiceMode);
    reach(StartStep::settingsLoaded);
}

void scanSlots() {
    rescanSlotCatalogue();
    relabelSlotMenu();
    reach(StartStep::catalogueScanned);
}

// False when the engine gave no display window: the player is told and the window destroyed,
// which runs the teardown at once.
bool initialiseEngine(HWND window, HINSTANCE instance) {
    engineState.engineWindow = engine.initialize(window, instance, kEngineInitializeA, kEngineInitializeB);
    if (!engineState.engineWindow) {
        logEngineStartFailed(GetLastError());
        // The engine is asked nothing more: the teardown's stop begins before the box, whose
        // loop dispatches what others post, so that every command finds the stop under way
        // and neither reaches the engine nor opens a box of its own.
        beginFinalStop();
        showTextBox(window, "OXM.DLLの初期化に失敗しました", "エラー", MB_OK);
        DestroyWindow(window);
        return false;
    }
    reach(StartStep::engineInitialised);
    return true;
}

void noteGameMedia() {
    engineState.wave2Present = fileExists("WAVE\\WAVE2.OXK");
    engineState.markerPresent = fileExists(kMarkerFileName);
    engineState.firstQueryPending = 1;
    // A game started from its CD-ROM reads its data from there.
    engineState.mediaDriveLetter = findMediaDrive(kMarkerFileName);
    giveMediaDrive();
    reach(StartStep::mediaNoted);
}

void furnishEngine(HWND window, HINSTANCE instance) {
    registerArchives();
    registerHostFunctions();
    startMovieModule(window, instance, engineState.engineWindow, kMoviePlayId, kMovieStopId, kMoviePollId);
    engine.changeSoundStatus(settingsState.SoundStatus);
    reach(StartStep::engineFurnished);
}

void enterStoredScreenMode(HWND window) {
    if (settingsState.screenMode == CMD_SCREEN_FULL) SwitchScreenMode(CMD_SCREEN_FULL, window);
    reach(StartStep::screenModeSet);
}

void startSystemScript() {
    advanceScriptRun();
    // Marked before the engine runs the script: from here on the teardown stops it.
    reach(StartStep::scriptStarted);
    engine.startScript(startupState.scriptName);
    releaseEngine();
}
} // namespace

LRESULT startGame(HWND window, WPARAM wParam, LPARAM lParam) {
    const HINSTANCE instance = reinterpret_cast<const CREATESTRUCTA *>(lParam)->hInstance;
    placeWindow(window);
    loadSettingsIntoMenu();
    scanSlots();
    if (initialiseEngine(window, instance)) {
        noteGameMedia();
        furnishEngine(window, instance);
        enterStoredScreenMode(window);
        startSystemScript();
    }
    return DefWindowProcA(window, WM_CREATE, wParam, lParam);
}

// Undoes what the start got done, after the work in flight is over: a failed start writes no
// system saves, stops no script, finalizes no engine and leaves the display alone.
LRESULT tearDownGame(HWND window, WPARAM wParam, LPARAM lParam) {
    logText("session end: the game's window closes");
    beginFinalStop();
    dropHeldCommands();
    if (startReached(StartStep::scriptStarted)) {
        // A save in progress finishes first; what the script sends meanwhile answers at once.
        waitForHostCalls();
        writeSystemSaves();
    }
    // From here on the engine is stopped and finalised: nothing asks it for variables again.
    systemSaveState.engineStopping = true;
    shutdownMovieModule();
    if (startReached(StartStep::scriptStarted)) engine.stopScript();
    if (startReached(StartStep::engineInitialised)) engine.finalize();
    if (settingsState.screenMode == CMD_SCREEN_FULL && fullScreenEntered()) ChangeDisplayMode(0, 0, 0);
    SetErrorMode(engineState.previousErrorMode);
    PostQuitMessage(0);
    return DefWindowProcA(window, WM_DESTROY, wParam, lParam);
}

namespace {
// Windows ends the process soon after this returns, without the teardown: what the exit
// stores is stored now, with whatever is open (a question, the name entry, a movie) left as it
// is, and no box opens any more. The game never holds the shutdown up.
LRESULT endSession(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam) {
        logText("Windows session ends: lasting progress and settings stored");
        silenceSaveFailures();
        storeLastingProgress();
        StoreUnsavedSettings();
    }
    return DefWindowProcA(window, WM_ENDSESSION, wParam, lParam);
}

// A machine going to sleep may never wake (its battery runs out): the same is stored. A failure
// is told as usual, once it wakes.
LRESULT powerEvent(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam == PBT_APMSUSPEND) {
        logText("machine going to sleep: lasting progress and settings stored");
        storeLastingProgress();
        StoreUnsavedSettings();
    }
    return DefWindowProcA(window, WM_POWERBROADCAST, wParam, lParam);
}
} // namespace

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // The dispatcher hands the movie commands on: the module sits above the window layer.
        setMovieCommandHandler(handleMovieCommand);
        return startGame(window, wParam, lParam);
    case WM_DESTROY: return tearDownGame(window, wParam, lParam);
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION: return endSession(window, wParam, lParam);
    case WM_POWERBROADCAST: return powerEvent(window, wParam, lParam);
    default: return MainWindowProc(window, message, wParam, lParam);
    }
}

namespace {
int runHost(HINSTANCE instance, int showCommand) {
    if (!bindProgramFolderAndEngine()) return -1;

    startupState.appInstance = instance;
    strcpy(startupState.scriptName, "SYSTEM.OXM");
    engineState.engineReady = 0;

    const int depth = screenDepth();
    if (!depthAccepted(depth)) {
        logRefusedDepth(depth);
        showTextBox(nullptr, "画面モードが256色以下では実行できません。画面のプロパティで32,768色以上に変更して下さい",
                    "エラー", MB_OK | MB_ICONERROR);
        return -1;
    }

    SaveFolderChoice choice;
    fixSaveFolder(&choice);
    logSaveFolderChoice(choice);
    placeLogInSaveFolder(programFolder);
    removeStrayScratchFiles();
    startupState.wheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    registerMainClass(instance);

    startupState.mainWindow = CreateWindowExA(0, kClassName, kGameTitle, kWindowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!startupState.mainWindow) return -1;
    ShowWindow(startupState.mainWindow, showCommand);
    UpdateWindow(startupState.mainWindow);

    MSG message;
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // The teardown's system saves, and anything that failed too late to be told in the window.
    showSaveFailuresAtExit();
    return got == -1 ? -1 : int(message.wParam);
}
} // namespace

int hostMain(HINSTANCE instance, int showCommand) {
    leaveCurrentFolderOutOfDllSearch();
    // A second copy writes nothing: the running one keeps the log.
    if (otherCopyRunning()) return 0;
    const int code = runHost(instance, showCommand);
    // A start that ended before the save folder was fixed logs in the program folder.
    if (!logPlaced() && programFolder[0]) placeLog(programFolder);
    logExit(code);
    return code;
}
