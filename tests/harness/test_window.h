// Window classes of the tests' own, standing for the game's windows.
#pragma once
#include <windows.h>

// Registers name with procedure, the arrow cursor and background (none: the window paints its
// own). A name registered already is kept as it is; false only when the class cannot be had.
bool registerTestClass(const char *name, WNDPROC procedure, HBRUSH background = nullptr);

// A window of the test's own made the foreground one, as when the player has gone to another
// application; destroyed with the object. Its thread's messages are dispatched while it waits.
class OtherApplication {
  public:
    OtherApplication();
    ~OtherApplication();
    OtherApplication(const OtherApplication &) = delete;
    OtherApplication &operator=(const OtherApplication &) = delete;
    // Brings it in front; true once the system says it is.
    bool inFront();

  private:
    HWND window_ = nullptr;
};
