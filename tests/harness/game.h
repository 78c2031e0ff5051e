// End-to-end runs of VESK.exe: a temporary game folder with the built binaries and a script,
// the program started in it with the engine's trace switched on, message boxes answered by a
// watcher thread, and what happened collected for the test.
#pragma once
#include <windows.h>

#include "tests/harness/time_scale.h"
#include "tests/harness/wait.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A message box (or dialog) of the program under test, as the watcher saw it. Texts are read as
// Unicode, what the player sees, and given as code page 932 bytes to compare with the program's.
struct BoxSeen {
    HWND window;
    HWND owner;
    std::string caption;
    std::string text;  // the static control 0xFFFF; empty for dialogs without one
    LONG style;        // the window's style
    DWORD iconStyle;   // MB_ICONERROR, MB_ICONQUESTION, MB_ICONINFORMATION or 0, from the icon shown
                       // once the box is painted (the watcher waits for that, within a bound)
    bool iconReadable; // false where the screen cannot be read back (Wine at 8 bits per pixel)
};

// The answer for a box: IDOK or IDCANCEL to press that button, or 0 when the callback
// handled the window itself (for example a dialog of the program's own).
using BoxAnswer = std::function<int(const BoxSeen &box)>;
int answerOk(const BoxSeen &);
int answerCancel(const BoxSeen &);
// The answers in turn, one per box; the last one again when they run out.
BoxAnswer answersInTurn(std::vector<int> answers);

// Watches the visible message boxes (#32770) of a process from a thread of its own, reads each
// once and answers it; from construction to destruction.
class BoxWatcher {
  public:
    explicit BoxWatcher(BoxAnswer answer, DWORD processId = GetCurrentProcessId());
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher &) = delete;
    BoxWatcher &operator=(const BoxWatcher &) = delete;
    std::vector<BoxSeen> boxes();

  private:
    void run();
    BoxAnswer answer_;
    DWORD processId_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<BoxSeen> boxes_;
    std::thread thread_;
};

struct GameFolder {
    std::string path;  // ends without a backslash
    std::string trace; // the engine's trace file; empty: "trace.txt" in the folder
    // The folder's own name, when path is its short form because the ANSI code page cannot name
    // it; the program is started by this name, as a shortcut would. Empty: path.
    std::wstring longPath;
};
// Where the engine of a run in the folder writes its trace.
std::string traceFileOf(const GameFolder &folder);

// A fresh folder under %TEMP% holding VESK.exe, OXM.DLL and oxvorbis.dll from the build.
GameFolder makeGameFolder(const char *tag);
// The same at path (made afresh; its parent must be there).
GameFolder makeGameFolderAt(const std::string &path);
// The same at a path that the ANSI code page may not hold (its parent must be there); path is then
// its short form, and longPath the name given.
GameFolder makeGameFolderNamed(const std::wstring &path);
void writeGameFile(const GameFolder &folder, const char *name, const std::string &bytes);
std::string readGameFile(const GameFolder &folder, const char *name); // empty when missing
bool gameFileExists(const GameFolder &folder, const char *name);
void removeGameFolder(const GameFolder &folder);

struct GameOptions {
    BoxAnswer answer = answerOk;
    DWORD timeoutMs = 60000;
    // Runs on the test's thread once the main window exists (found by class and process),
    // while the watcher keeps answering; the run then waits for the program to end.
    std::function<void(HWND mainWindow, DWORD processId)> whileRunning;
    std::string program = "VESK.exe";
    // Set in the environment that the program inherits, for this run only (OXM_STRICT, say).
    std::vector<std::pair<std::string, std::string>> environment;
    // The current folder the program starts in, as a shortcut's "start in" sets it; empty: the
    // game folder.
    std::string workingFolder;
    // Put after the program's quoted path on the command line (a dropped file, say), with the
    // space before it.
    std::wstring arguments;
};

struct GameRun {
    DWORD exitCode = 0;
    bool timedOut = false; // the program was killed after timeoutMs
    std::vector<BoxSeen> boxes;
    std::vector<std::string> trace; // the engine's trace lines (OXM_TRACE), in order
    // When the program was killed: its top-level windows then (class, caption, visible,
    // enabled), to tell what it was waiting for.
    std::vector<std::string> windowsLeft;
};

// Starts the program in the folder (current directory and program folder alike, unless the
// options name another working folder), with OXM_TRACE naming its trace file (traceFileOf), and
// waits for it to end.
GameRun runGame(const GameFolder &folder, const GameOptions &options = {});

// Starts the program and returns at once; for tests that need two copies at a time.
struct GameProcess {
    HANDLE process = nullptr;
    DWORD processId = 0;
};
GameProcess startGame(const GameFolder &folder, const char *program = "VESK.exe");
// The main window of the process, waiting up to timeoutMs for it to appear; null if none.
HWND findMainWindow(DWORD processId, DWORD timeoutMs);
// The engine's display window inside the main window (800 x 600, not the movie's window),
// waiting up to timeoutMs for the start to make it; null if none.
HWND engineDisplay(HWND main, DWORD timeoutMs);
// Waits for the process to end (killing it after timeoutMs); returns its exit code.
DWORD waitGame(GameProcess &process, DWORD timeoutMs, bool *timedOut = nullptr);

// Appends a line of the test's own to the engine's trace (which opens the file per line), so
// that what the test did shows in order among what the engine saw.
void appendTraceLine(const GameFolder &folder, const std::string &line);
// Every bound here (timeoutMs, the cursor's settling) is scaled by VESK_TEST_TIME_SCALE, as
// waitUntil's (wait.h) is.
// Waits until the game's window's thread has handled everything posted to it before: until no
// box or dialog of that thread is open, then for a marker's round trip (a wheel message with a
// marker of its own, which the main window forwards to the stand-in engine's display and the
// engine writes into its trace). What should not have happened, has not by then. False on a
// time-out.
bool waitUntilHandled(const GameFolder &folder, HWND window, DWORD timeoutMs = 10000);
// The marker's round trip alone, also while a box is open (whose loop then dispatches it):
// every message posted to window before has been dispatched once this returns true.
bool markerRoundTrip(const GameFolder &folder, HWND window, DWORD timeoutMs = 10000);

// The engine's complaints in strict mode: the lines that begin with "strict fault: ".
std::vector<std::string> strictFaults(const std::vector<std::string> &trace);

// Puts the display back in the mode the registry holds for it when it is in another; true when
// it had to.
bool restoreDesktopMode();

// Writes what the screen shows inside area (screen coordinates) as a 24-bit BMP file.
bool saveScreenshot(const std::string &path, const RECT &area);

// Puts the cursor at (x, y) of the screen and waits until the reported position has stayed
// there for a while (the display's own events lag behind and may bring earlier positions).
// The system's hit-testing decides which window hears of the move. False when the position
// never settled. wait: what to do for each 10 ms of waiting (a test whose windows are its own
// pumps their messages); by default it sleeps.
bool placeCursor(int x, int y, const std::function<void(DWORD ms)> &wait = {});
