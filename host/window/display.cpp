#include "host/window/display.h"

#include "host/engine/game_facts.h"
#include "host/engine/lifecycle.h"
#include "host/engine/oxm_api.h"
#include "host/engine/startup.h"
#include "host/settings/settings.h"
#include "host/engine/command_numbers.h"
#include "host/resources/resource_ids.h"
#include "host/window/display_log.h"
#include "host/window/window_core.h"

DisplayState displayState;

void resetDisplayState() {
    displayState = DisplayState{};
}

const int32_t SCREEN_GROUP[] = {CMD_SCREEN_WINDOW, CMD_SCREEN_FULL, 0};
const int32_t BGM_GROUP[] = {CMD_BGM_OFF, CMD_BGM_ON, 0};
const int32_t VOICE_GROUP[] = {CMD_VOICE_1, CMD_VOICE_2, CMD_VOICE_3, 0};

namespace {
constexpr uint32_t kDisplayWindowed = 0x1000;
constexpr uint32_t kDisplayFullScreen = 0x2000;
constexpr UINT kHelpPosition = RES_BAR_HELP;
constexpr UINT kScreenPosition = RES_BAR_SCREEN;
// More modes than this are not looked at (a display lists a few dozen).
constexpr size_t kDisplayModeCapacity = 1024;
// A monitor takes up to about a second to show a new mode: the engine hears of full screen,
// and repaints, only once there is a picture to see.
constexpr DWORD kModeSettleMs = 1000;

FrameMetrics frameMetrics() {
    return {GetSystemMetrics(SM_CXEDGE),   GetSystemMetrics(SM_CXBORDER),   GetSystemMetrics(SM_CYEDGE),
            GetSystemMetrics(SM_CYBORDER), GetSystemMetrics(SM_CYMENUSIZE), GetSystemMetrics(SM_CYSIZE)};
}

void repaintEngine() {
    if (engineState.engineWindow) SendMessageA(engineState.engineWindow, WM_PAINT, 0, 0);
}

// Sets the menu on the window (which draws the bar again) with its help and screen menus
// enabled.
void setMenuBar(HWND window) {
    SetMenu(window, displayState.mainMenu);
    EnableMenuItem(displayState.mainMenu, kHelpPosition, MF_BYPOSITION | MF_ENABLED);
    EnableMenuItem(displayState.mainMenu, kScreenPosition, MF_BYPOSITION | MF_ENABLED);
}

void attachMenuBar(HWND window) {
    setMenuBar(window);
    displayState.menuBarShown = true;
}

void detachMenuBar(HWND window) {
    SetMenu(window, nullptr);
    displayState.menuBarShown = false;
}

// Only while full screen: the bar's rule needs the pointer's row then and never in a frame.
void watchPointer(HWND window, bool watch) {
    if (watch) SetTimer(window, kMenuBarTimer, kMenuBarTimerMs, nullptr);
    else KillTimer(window, kMenuBarTimer);
}

struct ModeSeen {
    DWORD width, height, bits, frequency;
    bool known;
};

ModeSeen currentMode() {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return {0, 0, 0, 0, false};
    return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency, true};
}

bool sameMode(const ModeSeen &a, const ModeSeen &b) {
    return a.known && b.known && a.width == b.width && a.height == b.height && a.bits == b.bits &&
           a.frequency == b.frequency;
}

// A minimised window (full screen left by minimising it) comes back from its icon at the place
// it had before: make that the framed place, or the restore would bring back the full-screen
// rectangle in a frame. The place is kept in work-area coordinates.
void keepPlacementForRestore(HWND window, int32_t x, int32_t y, int32_t width, int32_t height) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) return;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    placement.rcNormalPosition = RECT{x - work.left, y - work.top, x - work.left + width, y - work.top + height};
    placement.showCmd = SW_SHOWMINNOACTIVE;
    SetWindowPlacement(window, &placement);
}

void switchToWindowed(HWND window) {
    watchPointer(window, false);
    displayState.awayForOtherApplication = false;
    const ModeSeen before = currentMode();
    const unsigned restoredBefore = displayState.framesRestored;
    restoreRegistryMode(0);
    displayState.displayChangedForFullScreen = false;
    SetWindowLongA(window, GWL_STYLE, kWindowedStyle);
    applyWindowedPlacement(window, HWND_TOP);
    // A display mode that never changed (full screen could not be entered) brings no display
    // change message: put the frame back here, or the window would stay a topmost popup.
    if (displayState.framesRestored == restoredBefore && sameMode(before, currentMode())) restoreWindowedFrame(window);
}

bool enterFullScreen(HWND window) {
    SetWindowLongA(window, GWL_STYLE, WS_POPUP);
    // Not activated over another application that the player went to meanwhile: the switch
    // completes behind it and then leaves for it.
    const UINT activation = displayState.otherApplicationActive ? SWP_NOACTIVATE : 0;
    SetWindowPos(window, HWND_TOPMOST, 0, 0, kFullScreenWidth, kFullScreenHeight, SWP_SHOWWINDOW | activation);
    if (!enterDisplayMode(kFullScreenWidth, kFullScreenHeight, CDS_FULLSCREEN)) {
        PostMessageA(window, WM_COMMAND, CMD_SCREEN_WINDOW, 0);
        return false;
    }
    displayState.displayChangedForFullScreen = true;
    Sleep(kModeSettleMs);
    engine.changeDisplayStatus(kDisplayFullScreen);
    detachMenuBar(window);
    repaintEngine();
    watchPointer(window, true);
    return true;
}

// A leave for another application that came inside the switch (the display change lets the
// activation in), or just before it, is carried out once the switch is complete, or the game
// would stay full screen over the other application.
void switchToFullScreen(HWND window) {
    const bool outer = !displayState.fullScreenSwitchUnderWay;
    displayState.fullScreenSwitchUnderWay = true;
    const bool entered = enterFullScreen(window);
    if (!outer) return;
    displayState.fullScreenSwitchUnderWay = false;
    if (entered && displayState.otherApplicationActive) leaveFullScreenForOtherApplication(window);
}
} // namespace

void SetMenuChecks(const int32_t *group, int32_t selected) {
    for (const int32_t *member = group; *member; ++member)
        CheckMenuItem(displayState.mainMenu, UINT(*member),
                      MF_BYCOMMAND | (*member == selected ? MF_CHECKED : MF_UNCHECKED));
    // Attaching the menu again redraws the bar.
    if (displayState.menuBarShown) setMenuBar(startupState.mainWindow);
}

int32_t OuterWidth(int32_t clientWidth) {
    return outerWidthFor(clientWidth, frameMetrics());
}

int32_t OuterHeight(int32_t clientHeight) {
    return outerHeightFor(clientHeight, frameMetrics());
}

void applyWindowedPlacement(HWND window, HWND insertAfter) {
    const int32_t width = OuterWidth(kScreenWidth), height = OuterHeight(kScreenHeight);
    const int32_t x = centredOrigin(GetSystemMetrics(SM_CXFULLSCREEN), width);
    const int32_t y = centredOrigin(GetSystemMetrics(SM_CYFULLSCREEN), height);
    SetWindowPos(window, insertAfter, x, y, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    if (IsIconic(window)) keepPlacementForRestore(window, x, y, width, height);
}

bool ChangeDisplayMode(int32_t width, int32_t height, DWORD flags) {
    if (width == 0 || height == 0) return restoreRegistryMode(flags);
    return enterDisplayMode(width, height, flags);
}

bool restoreRegistryMode(DWORD flags) {
    if (changeDisplayLogged(nullptr, CDS_TEST) != DISP_CHANGE_SUCCESSFUL) return false;
    return changeDisplayLogged(nullptr, flags) == DISP_CHANGE_SUCCESSFUL;
}

bool enterDisplayMode(int32_t width, int32_t height, DWORD flags) {
    HDC screen = GetDC(nullptr);
    const DWORD bits = DWORD(GetDeviceCaps(screen, BITSPIXEL));
    const DWORD frequency = DWORD(GetDeviceCaps(screen, VREFRESH));
    ReleaseDC(nullptr, screen);

    // The list as the system gives it; the test runs for the modes of the size and depth, until
    // one at the desktop's rate passes (the others are the fallbacks).
    const DisplayModeWant want{uint32_t(width), uint32_t(height), bits, frequency};
    DisplayModeInfo modes[kDisplayModeCapacity];
    size_t count = 0;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    for (DWORD n = 0; count < kDisplayModeCapacity && EnumDisplaySettingsA(nullptr, n, &mode); ++n) {
        DisplayModeInfo &info = modes[count++];
        info = {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency, false};
        if (displayModeWanted(info, want)) {
            info.testPassed = ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL;
            if (info.testPassed && info.frequency == frequency) break;
        }
        mode = DEVMODEA{};
        mode.dmSize = sizeof mode;
    }
    const int32_t chosen = chooseDisplayMode(modes, count, want);
    logOfferedModes(modes, count, want, chosen);
    if (chosen < 0) return false;
    mode = DEVMODEA{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, DWORD(chosen), &mode)) return false;
    return changeDisplayLogged(&mode, flags) == DISP_CHANGE_SUCCESSFUL;
}

int32_t SwitchScreenMode(int32_t mode, HWND window) {
    logScreenSwitchAsked(mode);
    if (mode == CMD_SCREEN_WINDOW) switchToWindowed(window);
    else if (mode == CMD_SCREEN_FULL) switchToFullScreen(window);
    return 0;
}

void leaveFullScreenForOtherApplication(HWND window) {
    displayState.otherApplicationActive = true;
    if (displayState.fullScreenSwitchUnderWay) return;
    if (settingsState.screenMode != CMD_SCREEN_FULL || !displayState.displayChangedForFullScreen) return;
    // The display change this brings is ignored in full screen: the frame stays as it is.
    restoreRegistryMode(0);
    displayState.displayChangedForFullScreen = false;
    displayState.awayForOtherApplication = true;
    watchPointer(window, false);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void returnFromOtherApplication(HWND window) {
    if (!displayState.awayForOtherApplication) return;
    displayState.awayForOtherApplication = false;
    if (settingsState.screenMode == CMD_SCREEN_FULL) switchToFullScreen(window);
}

void noteGameActive() {
    displayState.otherApplicationActive = false;
}

namespace {
BOOL CALLBACK windowOfThisProcess(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return TRUE;
    *reinterpret_cast<bool *>(found) = true;
    return FALSE;
}
} // namespace

// By the thread's windows (the one being activated or deactivated is among them): XP has no
// call that names a thread's process.
bool threadOfThisProcess(DWORD threadId) {
    bool ours = false;
    if (threadId != 0) EnumThreadWindows(threadId, windowOfThisProcess, reinterpret_cast<LPARAM>(&ours));
    return ours;
}

bool fullScreenEntered() {
    return displayState.displayChangedForFullScreen;
}

void ShowMenuBar(bool show, HWND window) {
    if (settingsState.screenMode != CMD_SCREEN_FULL) return;
    if (show && !displayState.menuBarShown) {
        attachMenuBar(window);
        SetWindowPos(window, HWND_TOPMOST, 0, GetSystemMetrics(SM_CYMENU) - GetSystemMetrics(SM_CYCAPTION),
                     kScreenWidth, kScreenHeight, SWP_SHOWWINDOW);
        repaintEngine();
    } else if (!show && displayState.menuBarShown) {
        detachMenuBar(window);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, kScreenWidth, kScreenHeight, SWP_SHOWWINDOW);
        repaintEngine();
    }
}

void restoreWindowedFrame(HWND window) {
    watchPointer(window, false);
    ++displayState.framesRestored;
    SetWindowLongA(window, GWL_STYLE, kWindowedStyle);
    applyWindowedPlacement(window, HWND_NOTOPMOST);
    if (!displayState.menuBarShown) attachMenuBar(window);
    engine.changeDisplayStatus(kDisplayWindowed);
    InvalidateRect(nullptr, nullptr, TRUE);
    UpdateWindow(nullptr);
}
