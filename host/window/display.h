// Framed window and 800 x 600 full screen, and the menu bar in full screen.
#pragma once
#include <windows.h>
#include <cstdint>

inline constexpr LONG kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// The timer on which the menu bar's rule looks at the pointer in full screen (WM_TIMER's wParam).
inline constexpr UINT_PTR kMenuBarTimer = 0x5645;
inline constexpr UINT kMenuBarTimerMs = 50;

// Window's thread only.
struct DisplayState {
    HMENU mainMenu;    // the start takes it from the window
    bool menuBarShown; // the start, and the bar's attach and detach
    // Counts the windowed frames put back, so that a switch can tell whether the system's
    // display change did it already.
    unsigned framesRestored;
    // The display mode is the one a switch to full screen set.
    bool displayChangedForFullScreen;
    // The menu's tracking loop is open and counted as one of the host's modal loops.
    bool menuLoopCounted;
    // The menu's tracking loop is open, counted or not: it keeps the bar in full screen.
    bool menuLoopOpen;
    // The window's move loop (a drag of its caption) is open and counted as a host loop.
    bool dragLoopCounted;
    // Alt went down over a shown bar and no other key since: its release hides the bar.
    bool hideBarOnAltUp;
    // Alt's toggle state when the menu loop opened: a press since then ended it.
    SHORT altToggleAtMenuLoop;
    // Full screen was left for another application: the desktop has its own mode, the window
    // is out of the way, the stored setting is still full screen.
    bool awayForOtherApplication;
    // A switch to full screen is under way: the display change inside it lets in what is sent
    // from other threads, another application's activation among them.
    bool fullScreenSwitchUnderWay;
    // Another application has the activation (WM_ACTIVATEAPP from another process): a switch to
    // full screen that it came before or during leaves for it once the switch is complete.
    bool otherApplicationActive;
};
extern DisplayState displayState;
// As a fresh process has it, for tests.
void resetDisplayState();

// Check-mark groups, each ended by 0.
extern const int32_t SCREEN_GROUP[];
extern const int32_t BGM_GROUP[];
extern const int32_t VOICE_GROUP[];
// Checks selected and unchecks the rest of group; the bar is drawn again while it is shown.
void SetMenuChecks(const int32_t *group, int32_t selected);

int32_t OuterWidth(int32_t clientWidth);
int32_t OuterHeight(int32_t clientHeight);
// Size and centred place of the framed window, with insertAfter as the insertion point.
void applyWindowedPlacement(HWND window, HWND insertAfter);
// 800 x 600 (or any size) at the desktop's depth and refresh rate; a width or height of 0
// restores the desktop's stored mode. True when the display was changed: one of the two below.
bool ChangeDisplayMode(int32_t width, int32_t height, DWORD flags);
// The desktop's stored (registry) mode again, when the system's test allows it; a failed test
// changes nothing.
bool restoreRegistryMode(DWORD flags);
// The mode of that size at the desktop's depth, at its refresh rate, else 60 Hz, else the
// highest rate offered; false when none passes the system's test.
bool enterDisplayMode(int32_t width, int32_t height, DWORD flags);
// 40030 windowed, 40031 full screen; other values do nothing. Returns 0.
int32_t SwitchScreenMode(int32_t mode, HWND window);
// Whether a switch to full screen changed the display mode and no windowed switch has come
// since: only then does the teardown restore the desktop's mode.
bool fullScreenEntered();
// Another application took the activation from the game in full screen: the desktop gets its
// own mode back and the window goes behind the others, not topmost. Nothing in windowed mode;
// during a switch to full screen, once the switch is complete.
void leaveFullScreenForOtherApplication(HWND window);
// The game is active again after that: 800 x 600 again, the engine told as after a switch.
void returnFromOtherApplication(HWND window);
// The game is the active application again (WM_ACTIVATEAPP TRUE from another process).
void noteGameActive();
// Whether the thread belongs to this process (the video window's thread is ours): its
// activation is no other application's.
bool threadOfThisProcess(DWORD threadId);
// Attaches or detaches the menu bar in full screen; nothing in windowed mode.
void ShowMenuBar(bool show, HWND window);
// What a display change in windowed mode brings back: the frame, not topmost, the menu bar,
// the engine's windowed state and a repaint of everything.
void restoreWindowedFrame(HWND window);
