#include "host/window/main_window.h"

#include <imm.h>

#include "host/engine/lifecycle.h"
#include "host/engine/save_failures.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/saves/saves.h"
#include "host/settings/settings.h"
#include "host/window/commands.h"
#include "host/window/display.h"
#include "host/window/slot_menu.h"
#include "host/window/window_core.h"

int32_t lastCursorY;

void resetMainWindowState() {
    lastCursorY = 0;
}

namespace {
constexpr WPARAM kCloseStatusWindow = 0x21; // IMC_CLOSESTATUSWINDOW

void forward(UINT message, WPARAM wParam, LPARAM lParam) {
    if (engineState.engineWindow) SendMessageA(engineState.engineWindow, message, wParam, lParam);
}

LRESULT byDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

int32_t cursorRow() {
    POINT cursor{};
    GetCursorPos(&cursor);
    return cursor.y;
}

LRESULT onSize(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam == SIZE_MINIMIZED) {
        SendMessageA(window, WM_COMMAND, CMD_SCREEN_WINDOW, 0);
        return 0;
    }
    if (wParam == SIZE_MAXIMIZED) {
        SendMessageA(window, WM_COMMAND, CMD_SCREEN_FULL, kScreenFullForMaximise);
        return 0;
    }
    return byDefault(window, WM_SIZE, wParam, lParam);
}

LRESULT onSetFocus(HWND window, WPARAM wParam, LPARAM lParam) {
    if (HWND ime = ImmGetDefaultIMEWnd(window)) SendMessageA(ime, WM_IME_CONTROL, kCloseStatusWindow, 0);
    forward(WM_SETFOCUS, 0, 0);
    return byDefault(window, WM_SETFOCUS, wParam, lParam);
}

LRESULT onKillFocus(HWND window, WPARAM wParam, LPARAM lParam) {
    forward(WM_KILLFOCUS, 0, 0);
    return byDefault(window, WM_KILLFOCUS, wParam, lParam);
}

// Asks unless lParam says not to; held like the commands while a modal loop is open.
LRESULT onClose(HWND window, LPARAM lParam) {
    requestClose(window, lParam);
    return 0;
}

LRESULT onDisplayChange(HWND window, WPARAM wParam, LPARAM lParam) {
    if (settingsState.screenMode == CMD_SCREEN_WINDOW) restoreWindowedFrame(window);
    return byDefault(window, WM_DISPLAYCHANGE, wParam, lParam);
}

void applyBarChange(BarChange change, HWND window) {
    if (change != BarChange::None) ShowMenuBar(change == BarChange::Show, window);
}

// Bit 30 of a key message: the key was down already (a repeat).
bool repeated(LPARAM lParam) {
    return (lParam & (LPARAM(1) << 30)) != 0;
}

LRESULT onSysKeyDown(HWND window, WPARAM wParam, LPARAM lParam) {
    if (settingsState.screenMode == CMD_SCREEN_FULL && !(wParam == VK_MENU && repeated(lParam))) {
        const AltKey key = wParam == VK_MENU ? AltKey::Down : AltKey::OtherKey;
        const AltStep step = menuBarOnAlt(key, displayState.menuBarShown, displayState.hideBarOnAltUp);
        displayState.hideBarOnAltUp = step.hideOnRelease;
        applyBarChange(step.change, window);
        if (step.change == BarChange::Show) lastCursorY = cursorRow();
    }
    return byDefault(window, WM_SYSKEYDOWN, wParam, lParam);
}

// Alt released alone over a shown bar hides it, and then opens no keyboard menu on a bar that
// is gone.
LRESULT onSysKeyUp(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_MENU && settingsState.screenMode == CMD_SCREEN_FULL) {
        const AltStep step = menuBarOnAlt(AltKey::Up, displayState.menuBarShown, displayState.hideBarOnAltUp);
        displayState.hideBarOnAltUp = step.hideOnRelease;
        if (step.change == BarChange::Hide) {
            applyBarChange(step.change, window);
            return 0;
        }
    }
    return byDefault(window, WM_SYSKEYUP, wParam, lParam);
}

// The first screen row below the bar: the client area starts there.
int32_t barBottom(HWND window) {
    POINT clientTop{0, 0};
    ClientToScreen(window, &clientTop);
    return clientTop.y;
}

void applyMenuBarRule(HWND window) {
    const MenuBarStep step = menuBarOnMove(cursorRow(), lastCursorY, displayState.menuBarShown, barBottom(window),
                                           displayState.menuLoopOpen);
    applyBarChange(step.change, window);
    lastCursorY = step.lastCursorY;
}

LRESULT onMouseMove(HWND window, WPARAM wParam, LPARAM lParam) {
    if (settingsState.screenMode == CMD_SCREEN_FULL) applyMenuBarRule(window);
    return byDefault(window, WM_MOUSEMOVE, wParam, lParam);
}

// The engine's display covers the client area and hears the pointer's moves itself, so in full
// screen the rule also looks at the pointer on a timer. Not while the window cannot hear the
// mouse anyway: a box or dialog open (the window disabled), the game away. A menu tracked keeps
// the bar.
LRESULT onTimer(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam != kMenuBarTimer) return byDefault(window, WM_TIMER, wParam, lParam);
    if (settingsState.screenMode == CMD_SCREEN_FULL && IsWindowEnabled(window) && !displayState.awayForOtherApplication)
        applyMenuBarRule(window);
    return 0;
}

// Set while a wheel message is forwarded to the engine's display, whose default handling hands
// it back to its parent, this window: that one is not forwarded again. Window's thread only.
bool wheelForwarding;

void forwardWheel(WPARAM wParam, LPARAM lParam) {
    if (wheelForwarding) return;
    wheelForwarding = true;
    forward(WM_MOUSEWHEEL, wParam, lParam);
    wheelForwarding = false;
}

LRESULT onMouseWheel(HWND window, WPARAM wParam, LPARAM lParam) {
    forwardWheel(wParam, lParam);
    return byDefault(window, WM_MOUSEWHEEL, wParam, lParam);
}

// An open menu is a loss of focus to the engine. Its tracking loop dispatches what others
// post, as a box's does: it counts as one of the host's modal loops, so that what is held for
// those waits for the menu too, also when some engine's loop let it open during a stop.
LRESULT onEnterMenuLoop(HWND window, WPARAM wParam, LPARAM lParam) {
    displayState.menuLoopOpen = true;
    displayState.altToggleAtMenuLoop = GetKeyState(VK_MENU) & 1;
    if (!displayState.menuLoopCounted) displayState.menuLoopCounted = enterWindowLoop();
    forward(WM_KILLFOCUS, 0, 0);
    return byDefault(window, WM_ENTERMENULOOP, wParam, lParam);
}

// Alt released over a shown bar opens its keyboard menu loop, and the next Alt press ends that
// loop, which takes the press: its release is then Alt alone over a shown bar. (An Alt held
// since before the loop, as for Alt and a letter, has not toggled since.)
LRESULT onExitMenuLoop(HWND window, WPARAM wParam, LPARAM lParam) {
    displayState.menuLoopOpen = false;
    if (settingsState.screenMode == CMD_SCREEN_FULL && GetKeyState(VK_MENU) < 0 &&
        (GetKeyState(VK_MENU) & 1) != displayState.altToggleAtMenuLoop)
        displayState.hideBarOnAltUp =
            menuBarOnAlt(AltKey::DownEndingMenu, displayState.menuBarShown, displayState.hideBarOnAltUp).hideOnRelease;
    forward(WM_SETFOCUS, 0, 0);
    if (displayState.menuLoopCounted) {
        displayState.menuLoopCounted = false;
        leaveModalLoop();
    }
    return byDefault(window, WM_EXITMENULOOP, wParam, lParam);
}

// The system's move loop takes the button's release from the queue itself: a box or dialog
// opened inside it would take the release instead and leave the window following the pointer,
// and a teardown inside it would lose its WM_QUIT there. So the drag is one of the host's
// loops: what is held for those waits for the drop, and a script's name entry waits for it on
// the engine's thread.
LRESULT onEnterSizeMove(HWND window, WPARAM wParam, LPARAM lParam) {
    if (!displayState.dragLoopCounted) displayState.dragLoopCounted = enterWindowLoop();
    noteDragLoop(true);
    return byDefault(window, WM_ENTERSIZEMOVE, wParam, lParam);
}

LRESULT onExitSizeMove(HWND window, WPARAM wParam, LPARAM lParam) {
    noteDragLoop(false);
    if (displayState.dragLoopCounted) {
        displayState.dragLoopCounted = false;
        leaveModalLoop();
    }
    return byDefault(window, WM_EXITSIZEMOVE, wParam, lParam);
}

// Another thread of this process (DirectShow's video window has one) is not another
// application: taking it for one flipped the display to the desktop's mode at every movie.
LRESULT onActivateApp(HWND window, WPARAM wParam, LPARAM lParam) {
    if (!threadOfThisProcess(DWORD(lParam))) activateApplication(window, wParam != FALSE);
    return byDefault(window, WM_ACTIVATEAPP, wParam, lParam);
}

LRESULT onWheelMessage(HWND window, WPARAM wParam, LPARAM lParam) {
    // The driver's message carries the distance as its whole wParam.
    const WPARAM shifted = WPARAM(wheelParameter(uint32_t(wParam)));
    forwardWheel(shifted, lParam);
    return byDefault(window, startupState.wheelMessage, shifted, lParam);
}
} // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (startupState.wheelMessage != 0 && message == startupState.wheelMessage)
        return onWheelMessage(window, wParam, lParam);
    if (message == kReleaseHeldMessage) {
        releaseHeldCommands(window);
        // Failed saves that waited for the loop to close.
        showSaveFailures(window);
        return 0;
    }
    if (message == kScriptRequestMessage) {
        dispatchScriptRequest(window, lParam);
        return 0;
    }
    if (message == kShowSaveFailuresMessage) {
        showSaveFailures(window);
        return 0;
    }
    if (message == kRelabelSlotsMessage) {
        relabelSlotMenu();
        return 0;
    }
    switch (message) {
    case WM_SIZE: return onSize(window, wParam, lParam);
    case WM_SETFOCUS: return onSetFocus(window, wParam, lParam);
    case WM_KILLFOCUS: return onKillFocus(window, wParam, lParam);
    case WM_CLOSE: return onClose(window, lParam);
    case WM_ERASEBKGND: return 1; // never paint over the engine's picture
    case WM_DISPLAYCHANGE: return onDisplayChange(window, wParam, lParam);
    case WM_SYSKEYDOWN: return onSysKeyDown(window, wParam, lParam);
    case WM_SYSKEYUP: return onSysKeyUp(window, wParam, lParam);
    case WM_COMMAND: return DispatchCommand(window, wParam, lParam);
    case WM_MOUSEMOVE: return onMouseMove(window, wParam, lParam);
    case WM_TIMER: return onTimer(window, wParam, lParam);
    case WM_MOUSEWHEEL: return onMouseWheel(window, wParam, lParam);
    case WM_ENTERMENULOOP: return onEnterMenuLoop(window, wParam, lParam);
    case WM_EXITMENULOOP: return onExitMenuLoop(window, wParam, lParam);
    case WM_ENTERSIZEMOVE: return onEnterSizeMove(window, wParam, lParam);
    case WM_EXITSIZEMOVE: return onExitSizeMove(window, wParam, lParam);
    case WM_ACTIVATEAPP: return onActivateApp(window, wParam, lParam);
    default: return byDefault(window, message, wParam, lParam);
    }
}
