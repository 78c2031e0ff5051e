/*
 * Runs the program under test in a folder of its own, answers its message boxes and collects what
 * happened. The main path is runGame: it deletes the old trace, starts the process, lets a
 * BoxWatcher thread answer boxes while the test's callback runs, waits for the end and reads the
 * trace last. The trace file also serves to synchronise: markerRoundTrip posts a message and polls
 * the trace until the engine has logged it. A started process keeps its handle open until waitGame
 * closes it.
 */
#include "tests/harness/game.h"

#include "tests/harness/files.h"

#include "standin/oxm/trace_log.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/time_scale.h"
#include "tests/harness/trace.h"
#include "tests/harness/wide_text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

std::string binFolder() {
    char value[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("VESK_BIN_DIR", value, sizeof value);
    // A value too long for the buffer makes the call return the size it needs, and is treated like
    // a missing one.
    return n > 0 && n < sizeof value ? std::string(value) : std::string(".");
}

std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Read as Unicode and turned into code page 932: what the player sees, in the program's bytes.
std::string windowText(HWND window) {
    wchar_t text[2048] = {};
    GetWindowTextW(window, text, 2048);
    return cp932Of(text);
}

// Which standard icon a message box shows, told by drawing each candidate the way the box
// draws it and comparing pixels with what is on the screen. On palette screens the box's
// colours are the nearest of the palette, so near colours count as the same.
HWND iconControl(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // SS_ICON is a value within the type bits, not a flag of its own, so the style is masked
        // before the comparison.
        if (className(child) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            IsWindowVisible(child))
            return child;
    }
    return nullptr;
}

// Returns 0 both when the box has no icon and when no candidate wins clearly; readable tells
// whether the pixels could be relied on at all.
DWORD iconOf(HWND box, bool *readable) {
    *readable = true;
    HWND icon = iconControl(box);
    if (!icon) return 0;
    RECT r;
    GetWindowRect(icon, &r);
    const int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height stores the rows from the top down, so the first pixel in memory is the top
    // left one.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    void *shotBits = nullptr, *mineBits = nullptr;
    HBITMAP shot = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &shotBits, nullptr, 0);
    HBITMAP mine = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &mineBits, nullptr, 0);
    // One device context serves both bitmaps in turn. The original bitmap is selected again at the
    // end, because a bitmap cannot be deleted properly while it is selected.
    HGDIOBJ old = SelectObject(dc, shot);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may still hold drawing in its batch; it must be flushed before the bits are read
    // directly.
    GdiFlush();
    const auto *seen = static_cast<const uint8_t *>(shotBits);
    // Wine does not read palette screens back faithfully.
    if (GetDeviceCaps(screen, BITSPIXEL) <= 8) *readable = false;
    // The top left pixel of the icon's area is taken as the box's background. The bytes lie in the
    // order blue, green, red.
    const COLORREF background = RGB(seen[2], seen[1], seen[0]);
    SelectObject(dc, mine);
    struct Candidate {
        LPCSTR id;
        DWORD style;
    };
    const Candidate candidates[] = {{IDI_HAND, MB_ICONERROR},
                                    {IDI_QUESTION, MB_ICONQUESTION},
                                    {IDI_ASTERISK, MB_ICONINFORMATION},
                                    {IDI_EXCLAMATION, MB_ICONWARNING}};
    DWORD result = 0;
    // Both counts start at the worst possible value. For a 32 x 32 icon of 1024 pixels, the winner
    // may differ in at most 51 pixels, and with 51 the runner-up must differ in more than 204.
    int best = w * h, second = w * h;
    for (const Candidate &c : candidates) {
        HBRUSH brush = CreateSolidBrush(background);
        RECT all = {0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        DrawIconEx(dc, 0, 0, LoadIconA(nullptr, c.id), w, h, 0, nullptr, DI_NORMAL);
        GdiFlush();
        const auto *drawn = static_cast<const uint8_t *>(mineBits);
        int differing = 0;
        // A pixel counts once, as soon as one of its three colours is off by more than 48: 200
        // against 150 differs, 200 against 160 does not. The fourth byte is not compared.
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < 3; ++k)
                if (abs(int(drawn[4 * i + k]) - int(seen[4 * i + k])) > 48) {
                    ++differing;
                    break;
                }
        // The former best becomes the runner-up, so that the final test can measure the winner's
        // lead.
        if (differing < best) {
            second = best;
            best = differing;
            result = c.style;
        } else if (differing < second) {
            second = differing;
        }
    }
    SelectObject(dc, old);
    DeleteObject(shot);
    DeleteObject(mine);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // A clear winner only.
    return best <= w * h / 20 && best * 4 < second ? result : 0;
}

struct FindContext {
    DWORD processId;
    std::vector<HWND> found;
};

struct WindowList {
    DWORD processId;
    std::vector<std::string> lines;
};

// Called by EnumWindows for each top-level window; returning TRUE keeps the enumeration going past
// windows of other processes.
BOOL CALLBACK describeWindow(HWND window, LPARAM context) {
    auto *list = reinterpret_cast<WindowList *>(context);
    DWORD owner = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &owner);
    if (owner != list->processId) return TRUE;
    char caption[256] = {};
    // Not GetWindowText, which would wait for a thread that may be hanging.
    InternalGetWindowText(window, reinterpret_cast<LPWSTR>(caption), sizeof caption / 2);
    char line[512];
    snprintf(line, sizeof line, "%p %s thread %lu%s%s \"%ls\"", static_cast<void *>(window), className(window).c_str(),
             thread, IsWindowVisible(window) ? " visible" : "", IsWindowEnabled(window) ? " enabled" : "",
             reinterpret_cast<const wchar_t *>(caption));
    list->lines.push_back(line);
    return TRUE;
}

// Neither the box nor a control of it waits to be painted.
bool painted(HWND box) {
    // With no rectangle and FALSE for erasing, this only asks whether painting is pending and
    // leaves the update region as it is.
    if (GetUpdateRect(box, nullptr, FALSE)) return false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetUpdateRect(child, nullptr, FALSE)) return false;
    return true;
}

// Waits until the box is painted and, where it shows an icon and the screen can be read back,
// until that icon is one of the standard ones; a box that never gets there reads as no icon.
DWORD paintedIconOf(HWND box, bool *readable) {
    DWORD style = 0;
    *readable = true;
    waitUntil(
        [&] {
            // A box that closes meanwhile ends the wait at once, with whatever style was read
            // last.
            if (!IsWindow(box)) return true;
            if (!painted(box)) return false;
            style = iconOf(box, readable);
            // An icon that matches nothing yet is tried again until the bound, since it may be
            // only partly drawn. A box without an icon control, or a screen that cannot be read
            // back, ends the wait straight away.
            return style != 0 || !*readable || !iconControl(box);
        },
        5000);
    return style;
}

BOOL CALLBACK collectBoxes(HWND window, LPARAM context) {
    auto *find = reinterpret_cast<FindContext *>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // "#32770" is the system's dialog class, so the program's own dialogs are found here as well
    // as message boxes.
    if (owner == find->processId && IsWindowVisible(window) && className(window) == "#32770")
        find->found.push_back(window);
    return TRUE;
}

} // namespace

int answerOk(const BoxSeen &) {
    return IDOK;
}

int answerCancel(const BoxSeen &) {
    return IDCANCEL;
}

BoxAnswer answersInTurn(std::vector<int> answers) {
    // A std::function copies what it holds; the shared counter lets all copies advance through the
    // same sequence.
    auto given = std::make_shared<size_t>(0);
    return [answers = std::move(answers), given](const BoxSeen &) {
        if (answers.empty()) return IDCANCEL;
        // With two answers the indexes run 0, 1, 1, 1. The check for an empty list above keeps
        // size() - 1 from wrapping round.
        return answers[std::min((*given)++, answers.size() - 1)];
    };
}

// The thread starts inside the initialiser list. It is declared as the last member, so the flag,
// the mutex and the list that run() uses exist by then.
BoxWatcher::BoxWatcher(BoxAnswer answer, DWORD processId)
    : answer_(std::move(answer)), processId_(processId), thread_([this] { run(); }) {}

BoxWatcher::~BoxWatcher() {
    // The flag is looked at only between passes over the boxes, so the join may last until a
    // pending paint wait or answer callback is done.
    stop_ = true;
    thread_.join();
}

std::vector<BoxSeen> BoxWatcher::boxes() {
    std::lock_guard<std::mutex> hold(lock_);
    return boxes_;
}

void BoxWatcher::run() {
    // Boxes already answered, by handle: one that is slow to close is still found on the next pass
    // and must not be answered twice.
    std::set<HWND> handled;
    while (!stop_) {
        FindContext find{processId_, {}};
        EnumWindows(collectBoxes, reinterpret_cast<LPARAM>(&find));
        for (HWND box : find.found) {
            if (handled.count(box)) continue;
            bool readable = true;
            // Its texts and its icon are read once it is painted.
            const DWORD painted = paintedIconOf(box, &readable);
            // The box may have closed during the paint wait; it is then neither recorded nor
            // answered.
            if (!IsWindow(box)) continue;
            BoxSeen seen;
            seen.window = box;
            seen.owner = GetWindow(box, GW_OWNER);
            seen.caption = windowText(box);
            wchar_t text[2048] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 2048);
            seen.text = cp932Of(text);
            seen.style = GetWindowLongA(box, GWL_STYLE);
            seen.iconStyle = painted;
            seen.iconReadable = readable;
            handled.insert(box);
            {
                // The lock covers only the list and is released before the callback, so an answer
                // function may itself call boxes().
                std::lock_guard<std::mutex> hold(lock_);
                boxes_.push_back(seen);
            }
            const int answer = answer_ ? answer_(seen) : IDOK;
            // Posted rather than sent, so that the watcher does not wait for the box's thread. Any
            // answer but these two leaves the box alone.
            if (answer == IDOK || answer == IDCANCEL) PostMessageA(box, WM_COMMAND, answer, 0);
        }
        Sleep(20);
    }
}

std::string traceFileOf(const GameFolder &folder) {
    return folder.trace.empty() ? folder.path + "\\trace.txt" : folder.trace;
}

namespace {
void copyProgram(const GameFolder &folder) {
    // Copy failures are not reported here; without VESK.exe the start fails, and runGame then
    // gives the exit code DWORD(-2).
    const std::string bin = binFolder();
    for (const char *file : {"VESK.exe", "OXM.DLL", "oxvorbis.dll"})
        CopyFileA((bin + "\\" + file).c_str(), (folder.path + "\\" + file).c_str(), FALSE);
}
} // namespace

GameFolder makeGameFolder(const char *tag) {
    GameFolder folder{makeTempFolder(tag), ""};
    copyProgram(folder);
    return folder;
}

GameFolder makeGameFolderAt(const std::string &path) {
    // What an earlier run left is removed first, so that its files cannot pass for this run's.
    removeTree(path);
    GameFolder folder{path, ""};
    CreateDirectoryA(path.c_str(), nullptr);
    copyProgram(folder);
    return folder;
}

GameFolder makeGameFolderNamed(const std::wstring &path) {
    // A short name can be asked only of a folder that exists, so the folder is created before it
    // is shortened, then removed and created anew below.
    CreateDirectoryW(path.c_str(), nullptr);
    wchar_t shortForm[MAX_PATH];
    const DWORD units = GetShortPathNameW(path.c_str(), shortForm, MAX_PATH);
    char ansi[MAX_PATH] = "";
    // On failure units is 0, and for a short buffer it is the size needed; either way ansi stays
    // empty, which is tested next.
    if (units > 0 && units < MAX_PATH) WideCharToMultiByte(CP_ACP, 0, shortForm, -1, ansi, MAX_PATH, nullptr, nullptr);
    GameFolder folder{ansi, "", path};
    if (folder.path.empty()) return folder; // no name to reach it by: the test's checks fail
    // Afresh, as makeGameFolderAt makes its folder.
    removeTree(folder.path);
    CreateDirectoryW(path.c_str(), nullptr);
    copyProgram(folder);
    return folder;
}

void writeGameFile(const GameFolder &folder, const char *name, const std::string &bytes) {
    // For "WAVE\WAVE2.OXK" the search starts behind the game folder's own backslash, creates WAVE
    // and finds no further one. CreateDirectoryA fails for a folder that is already there, and
    // that is ignored.
    const std::string path = folder.path + "\\" + name;
    // Make the folders of a name such as WAVE\WAVE2.OXK.
    for (size_t at = path.find('\\', folder.path.size() + 1); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    writeFileBytes(path, bytes);
}

std::string readGameFile(const GameFolder &folder, const char *name) {
    return readFileBytes(folder.path + "\\" + name);
}

bool gameFileExists(const GameFolder &folder, const char *name) {
    return GetFileAttributesA((folder.path + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeGameFolder(const GameFolder &folder) {
    removeTree(folder.path);
}

namespace {
std::wstring ansiWide(const std::string &text) {
    wchar_t wide[1024];
    // The length -1 converts the terminator too, so wide ends properly; a text that does not fit
    // gives 0 and thus an empty string.
    const int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 1024);
    return units > 0 ? std::wstring(wide) : std::wstring();
}

GameProcess startIn(const GameFolder &folder, const char *program, const std::string &workingFolder,
                    const std::wstring &arguments) {
    // Set in the test's own environment, because the child inherits a copy of it when it is
    // created.
    SetEnvironmentVariableA("OXM_TRACE", traceFileOf(folder).c_str());
    const std::wstring programFolder = folder.longPath.empty() ? ansiWide(folder.path) : folder.longPath;
    // The quotes keep a folder name with spaces together as one argument.
    std::wstring commandLine = L"\"" + programFolder + L"\\" + ansiWide(program) + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    const std::wstring current = ansiWide(workingFolder.empty() ? folder.path : workingFolder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    GameProcess game;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. On failure game.process stays null, which callers test.
    if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, current.c_str(), &startup,
                       &info)) {
        // The thread handle is not needed; the process handle passes to the caller, who gives it
        // to waitGame.
        CloseHandle(info.hThread);
        game.process = info.hProcess;
        game.processId = info.dwProcessId;
    }
    return game;
}
} // namespace

GameProcess startGame(const GameFolder &folder, const char *program) {
    return startIn(folder, program, "", L"");
}

HWND findMainWindow(DWORD processId, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            // Each call continues behind the window found before, so several running copies are
            // passed over until one belongs to the process.
            for (HWND window = FindWindowExA(nullptr, nullptr, "ZOVA", nullptr); window && !found;
                 window = FindWindowExA(nullptr, window, "ZOVA", nullptr)) {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == processId) found = window;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

HWND engineDisplay(HWND main, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            for (HWND child = GetWindow(main, GW_CHILD); child && !found; child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r;
                GetClientRect(child, &r);
                // The size is that of the client area, without borders. The movie's window is told
                // apart by its class, as its size alone might match.
                if (className(child) != "oxm avi" && r.right == 800 && r.bottom == 600) found = child;
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

DWORD waitGame(GameProcess &game, DWORD timeoutMs, bool *timedOut) {
    if (timedOut) *timedOut = false;
    // DWORD(-2) stands for a process that never started, or whose handle an earlier call has
    // already closed.
    if (!game.process) return DWORD(-2);
    if (WaitForSingleObject(game.process, scaledMs(timeoutMs)) == WAIT_TIMEOUT) {
        // The kill sets 0xDEAD as the exit code. TerminateProcess returns before the process is
        // gone, hence the second wait.
        TerminateProcess(game.process, 0xDEAD);
        WaitForSingleObject(game.process, 5000);
        if (timedOut) *timedOut = true;
    }
    DWORD code = 0;
    GetExitCodeProcess(game.process, &code);
    CloseHandle(game.process);
    game.process = nullptr;
    return code;
}

GameRun runGame(const GameFolder &folder, const GameOptions &options) {
    GameRun run;
    // A trace left by an earlier run would otherwise be read as this one's.
    DeleteFileA(traceFileOf(folder).c_str());
    // The variables are in place just long enough for the child to inherit them and are deleted
    // after the start, so that a later run does not see them.
    for (const auto &entry : options.environment) SetEnvironmentVariableA(entry.first.c_str(), entry.second.c_str());
    GameProcess game = startIn(folder, options.program.c_str(), options.workingFolder, options.arguments);
    for (const auto &entry : options.environment) SetEnvironmentVariableA(entry.first.c_str(), nullptr);
    if (!game.process) {
        run.exitCode = DWORD(-2);
        return run;
    }
    {
        // The watcher has to outlive the process, since an unanswered box would keep the program
        // from ending. The inner scope then stops its thread before the trace is read.
        BoxWatcher watcher(options.answer, game.processId);
        if (options.whileRunning) {
            // Without a main window in time the callback is skipped. The wait below starts its
            // limit afresh, so a run may take longer than timeoutMs in all.
            if (HWND window = findMainWindow(game.processId, options.timeoutMs))
                options.whileRunning(window, game.processId);
        }
        // The first wait is made here and not left to waitGame, because the windows can be listed
        // only before the process is killed.
        if (WaitForSingleObject(game.process, scaledMs(options.timeoutMs)) == WAIT_TIMEOUT) {
            WindowList list{game.processId, {}};
            EnumWindows(describeWindow, reinterpret_cast<LPARAM>(&list));
            run.windowsLeft = list.lines;
        }
        // The waiting is done, so no more time is given: a process still running is killed now and
        // timedOut is set.
        run.exitCode = waitGame(game, 0, &run.timedOut);
        run.boxes = watcher.boxes();
    }
    run.trace = readTrace(traceFileOf(folder));
    return run;
}

void appendTraceLine(const GameFolder &folder, const std::string &line) {
    const std::string path = traceFileOf(folder);
    const std::string bytes = line + "\n";
    // In turn with the engine's own appends, which would otherwise overwrite the line now and then.
    static HANDLE appending = CreateMutexA(nullptr, FALSE, kTraceAppendMutex);
    if (appending) WaitForSingleObject(appending, 5000);
    // With append access alone, each write lands at the file's current end. Sharing everything
    // allows the engine to have the file open too, and OPEN_ALWAYS creates it if the engine has
    // not yet.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (appending) ReleaseMutex(appending);
}

namespace {
BOOL CALLBACK findDialog(HWND window, LPARAM found) {
    // A longer class name is cut to 15 characters, which still cannot equal "#32770".
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<bool *>(found) = true;
        return FALSE;
    }
    return TRUE;
}

bool dialogOpen(HWND window) {
    bool found = false;
    // Only windows of the thread that owns window are searched; a dialog on another thread does
    // not count.
    EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), findDialog, LPARAM(&found));
    return found;
}
} // namespace

bool waitUntilHandled(const GameFolder &folder, HWND window, DWORD timeoutMs) {
    // The dialogs come first, because the marker alone could be dispatched by a box's own loop
    // while the box is still open. Each step has the full timeoutMs.
    return waitUntil([&] { return !dialogOpen(window); }, timeoutMs) && markerRoundTrip(folder, window, timeoutMs);
}

bool markerRoundTrip(const GameFolder &folder, HWND window, DWORD timeoutMs) {
    static volatile LONG markers;
    // The counter makes each marker differ from recent ones, even between threads. The third call
    // gives 0x7A000003 and looks for the line "window WM_MOUSEWHEEL 0x00000000 0x7A000003".
    const unsigned marker = 0x7A000000u | unsigned(InterlockedIncrement(&markers) & 0xFFFF);
    char line[64];
    snprintf(line, sizeof line, "window WM_MOUSEWHEEL 0x00000000 0x%08X", marker);
    if (!PostMessageA(window, WM_MOUSEWHEEL, 0, LPARAM(marker))) return false;
    const std::string path = traceFileOf(folder);
    return waitUntil(
        [&] {
            // The whole file is read again on each poll, and the line must match in full.
            const std::vector<std::string> trace = readTrace(path);
            return std::find(trace.begin(), trace.end(), std::string(line)) != trace.end();
        },
        timeoutMs);
}

std::vector<std::string> strictFaults(const std::vector<std::string> &trace) {
    std::vector<std::string> faults;
    // Searching backwards from position 0 can match only at the start, so a line with the words
    // further on is not taken.
    for (const std::string &line : trace)
        if (line.rfind("strict fault: ", 0) == 0) faults.push_back(line);
    return faults;
}

bool placeCursor(int x, int y, const std::function<void(DWORD ms)> &wait) {
    SetCursorPos(x, y);
    const DWORD start = GetTickCount();
    DWORD lastPut = start, rightSince = 0;
    bool right = false, steady = false;
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps.
    while (!steady && GetTickCount() - start < scaledMs(3000)) {
        if (wait) wait(10);
        else Sleep(10);
        POINT cursor{};
        GetCursorPos(&cursor);
        const DWORD now = GetTickCount();
        // A wrong position starts the settling over: right at 30 ms, wrong at 80 and right again
        // at 90 means steady from 190 on. The cursor is put again at most every 200 ms, which
        // leaves late events time to arrive.
        if (cursor.x != x || cursor.y != y) {
            right = false;
            // A late event of the display brought an earlier position back, or the display
            // thinks the pointer is there already and moved nothing: put it again, by way of
            // the next pixel so that the display sees a move.
            if (now - lastPut >= 200) {
                // The neighbouring pixel is the one above, or the one below when y is 0 and
                // nothing lies above.
                SetCursorPos(x, y > 0 ? y - 1 : y + 1);
                Sleep(20);
                SetCursorPos(x, y);
                lastPut = now;
            }
        } else if (!right) {
            right = true;
            rightSince = now;
        } else {
            steady = now - rightSince >= 100;
        }
    }
    return steady;
}

bool restoreDesktopMode() {
    DEVMODEA current{}, registered{};
    // EnumDisplaySettingsA needs dmSize filled in before the call.
    current.dmSize = registered.dmSize = sizeof current;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current) ||
        !EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &registered))
        return false;
    // Only size and colour depth are compared; a differing refresh rate does not count as another
    // mode.
    if (current.dmPelsWidth == registered.dmPelsWidth && current.dmPelsHeight == registered.dmPelsHeight &&
        current.dmBitsPerPel == registered.dmBitsPerPel)
        return false;
    // A null mode with no flags returns the display to its registry settings.
    ChangeDisplaySettingsA(nullptr, 0);
    return true;
}

bool saveScreenshot(const std::string &path, const RECT &area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height stores the rows from the bottom up, as a BMP file does, so the bits can be
    // written out unchanged.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool saved = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        GdiFlush();
        // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
        const DWORD rowBytes = DWORD((width * 3 + 3) & ~3);
        const DWORD imageBytes = rowBytes * DWORD(height);
        BITMAPFILEHEADER header{};
        header.bfType = 0x4D42;
        // The pixels follow the two headers directly: 14 + 40 = 54 bytes.
        header.bfOffBits = sizeof header + sizeof info.bmiHeader;
        header.bfSize = header.bfOffBits + imageBytes;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD done = 0;
            saved = WriteFile(file, &header, sizeof header, &done, nullptr) &&
                    WriteFile(file, &info.bmiHeader, sizeof info.bmiHeader, &done, nullptr) &&
                    WriteFile(file, bits, imageBytes, &done, nullptr);
            CloseHandle(file);
        }
        // The bitmap has to leave the device context before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}
