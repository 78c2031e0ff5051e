#include "host/functions/movie.h"

#include <objbase.h>

#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
#include "host/engine/sent_messages.h"
#include "host/engine/value_blocks.h"
#include "host/functions/movie_graph.h"

MovieState movieState;

void resetMovieState() {
    movieState = MovieState{};
}

namespace {
constexpr char kClassName[] = "oxm avi";
constexpr char kWindowTitle[] = "OXM avi window";
constexpr DWORD kMovieWindowStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

void registerMovieClass() {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = MovieWindowProc;
    windowClass.hInstance = movieState.moduleInstance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
}

// As large as the main window, hidden, above its siblings.
void onMovieWindowCreate(HWND window) {
    RECT outer;
    GetWindowRect(movieState.moduleMainWindow, &outer);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_HIDEWINDOW | SWP_NOMOVE);
}

} // namespace

int32_t startMovieModule(HWND mainWindow, HINSTANCE instance, HWND engineWindow, uint8_t playId, uint8_t stopId,
                         uint8_t pollId) {
    movieState.moduleMainWindow = mainWindow;
    movieState.moduleInstance = instance;
    movieState.moduleEngineWindow = engineWindow;
    // Play and stop send to the window's thread: during a stop of the script they answer at once.
    engine.registerFunction(gatedHostCall<moviePlayRequest, kNoAnswer>, playId);
    engine.registerFunction(gatedHostCall<movieStopRequest, kNoAnswer>, stopId);
    engine.registerFunction(moviePollRequest, pollId);
    registerMovieClass();
    movieState.movieWindow =
        CreateWindowExA(0, kClassName, kWindowTitle, kMovieWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, mainWindow, nullptr, instance, nullptr);
    if (movieState.movieWindow) ShowWindow(movieState.movieWindow, SW_HIDE);
    movieState.comStarted = SUCCEEDED(CoInitialize(nullptr));
    movieState.moduleOpen = true;
    return 0;
}

namespace {
void releaseModule() {
    if (movieGraphExists()) releaseMovieGraph();
    // With the graph gone no movie is active: a stop that still arrives (the script runs on
    // until the engine stops it) must not reach for the released graph.
    movieState.movieActive = 0;
    setMoviePlaying(&movieState.moviePlaying, false);
    if (movieState.comStarted) CoUninitialize();
    movieState.comStarted = false;
}
} // namespace

void shutdownMovieModule() {
    if (!movieState.moduleOpen) return;
    movieState.moduleOpen = false;
    // Inside a command (a message that DirectShow let in) the graph is in use further down
    // this thread's stack: it goes once that command returns.
    if (movieState.commandRunning) {
        movieState.shutdownDeferred = true;
        return;
    }
    releaseModule();
}

LRESULT handleMovieCommand(HWND window, WPARAM command) {
    runMovieCommand(command, 0, window);
    return 0;
}

namespace {
// The state is marked before each call out: DirectShow may let messages in during any of them.
int32_t stopMovieNow() {
    if (!movieState.movieActive) return -1;
    movieState.movieActive = 0;
    stopMovieGraph();
    ShowWindow(movieState.movieWindow, SW_HIDE);
    SetWindowPos(movieState.moduleEngineWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    releaseMovieGraph();
    return 0;
}

int32_t playMovieNow(const char *path, HWND referenceWindow) {
    stopMovieNow();
    if (!movieGraphExists()) {
        setMoviePlaying(&movieState.moviePlaying, false);
        movieState.movieActive = 0;
        if (createMovieGraph() != 0) return -1;
    }
    if (renderMovieFile(path) != S_OK) {
        setMoviePlaying(&movieState.moviePlaying, false);
        movieState.movieActive = 0;
        releaseMovieGraph();
        return -1;
    }
    RECT client{};
    GetClientRect(referenceWindow, &client);
    applyDefaultRect(&movieState.movieRequest, client.right - client.left, client.bottom - client.top);
    const MovieRequest &place = movieState.movieRequest;

    // A file without video (a sound) shows no window: it would stay unpainted over the game.
    // With video, each window is shown only once it has its style, place and size.
    const bool video = movieHasVideo();
    if (video) {
        SetWindowPos(movieState.moduleEngineWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(movieState.movieWindow, HWND_TOP, place.x + client.left, place.y + client.top, place.width,
                     place.height, SWP_SHOWWINDOW);
        showMovieVideo(movieState.movieWindow, movieState.moduleEngineWindow, place.width, place.height);
    }
    notifyMovieWindow(movieState.movieWindow, WM_COMMAND, CMD_MOVIE_EVENT);
    setMoviePlaying(&movieState.moviePlaying, true);
    movieState.movieActive = 1;
    runMovieGraph();
    return 0;
}

} // namespace

// Building, running and releasing a graph run COM's own message loops, which dispatch posted
// commands: they count as the host's modal loops, so that no restart runs inside. During a
// stop, and once the module is shut down, no movie starts or stops.
int32_t playMovie(const char *path, HWND referenceWindow) {
    if (!movieState.moduleOpen || !enterModalLoop()) return -1;
    const int32_t result = playMovieNow(path, referenceWindow);
    leaveModalLoop();
    return result;
}

int32_t stopMovie() {
    if (!movieState.moduleOpen || !enterModalLoop()) return -1;
    const int32_t result = stopMovieNow();
    leaveModalLoop();
    return result;
}

namespace {
HeldMovieCommand *lastHeldMovieCommand() {
    auto &queue = movieState.heldCommands;
    return queue.count == 0 ? nullptr : &queueAt(queue, queue.count - 1);
}

void carryOut(const HeldMovieCommand &command) {
    if (command.command == CMD_MOVIE_STOP) {
        stopMovie();
        return;
    }
    // A host call's play plays its request; a play from anyone else plays the stored one.
    if (command.hostCall) movieState.movieRequest = command.request;
    playMovie(movieState.movieRequest.path, command.referenceWindow);
}
} // namespace

LRESULT runMovieCommand(WPARAM command, LPARAM callToken, HWND referenceWindow) {
    const int32_t id = LOWORD(command);
    if (id != CMD_MOVIE_PLAY && id != CMD_MOVIE_STOP) return 0; // the graph's notifications among them
    HeldMovieCommand now{};
    now.command = id;
    now.hostCall = callToken != 0 && callToken == movieState.callToken;
    if (now.hostCall && id == CMD_MOVIE_PLAY) now.request = movieState.callRequest;
    now.referenceWindow = referenceWindow;
    if (movieState.commandRunning) {
        // A play or stop from anyone else takes the place of one from anyone else that waits
        // last: the later of the two decides what shows (a play stops the movie before it), and
        // a flood of them cannot fill the queue.
        HeldMovieCommand *last = lastHeldMovieCommand();
        if (!now.hostCall && last && !last->hostCall) {
            const LONG serial = last->serial;
            *last = now;
            last->serial = serial;
            return 0;
        }
        // One slot stays for the host calls, which wait for their commands.
        if (!now.hostCall && movieState.heldCommands.count + 1 >= kHeldMovieCommands) return 0;
        now.serial = movieState.lastHeld + 1;
        if (!queuePushBack(movieState.heldCommands, now)) return 0;
        movieState.lastHeld = now.serial;
        return now.hostCall ? now.serial : 0;
    }
    movieState.commandRunning = true;
    carryOut(now);
    HeldMovieCommand next;
    while (queuePopFront(movieState.heldCommands, &next)) {
        if (!next.hostCall && commandsAreHeld()) {
            // The window's thread holds commands (a player's close) that wait for this loop: one
            // from anyone else goes behind them, posted again, and one that a host call follows
            // is left out, since the host call decides what shows.
            if (movieState.heldCommands.count == 0)
                PostMessageA(movieState.movieWindow, WM_COMMAND, WPARAM(next.command), 0);
        } else {
            carryOut(next);
        }
        InterlockedExchange(&movieState.lastCarriedOut, next.serial);
    }
    movieState.commandRunning = false;
    if (movieState.shutdownDeferred) {
        movieState.shutdownDeferred = false;
        releaseModule();
    }
    return 0;
}

int32_t pollMovieEvents() {
    // The playing flag changes only under the graph's event lock: a completion taken from an
    // old graph cannot clear the flag of a movie started since.
    if (!takeMovieEvents(&movieState.moviePlaying)) return 0;
    return movieState.moviePlaying ? 1 : 0;
}

LRESULT CALLBACK MovieWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: onMovieWindowCreate(window); break;
    case WM_DESTROY: PostQuitMessage(0); break;
    case WM_COMMAND: {
        // The default rectangle is the main window's client area, the game's picture: the movie
        // window's own was the main window's outer size before the first movie.
        const LRESULT held = runMovieCommand(wParam, lParam, movieState.moduleMainWindow);
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        return held ? held : result;
    }
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

namespace {
// One play or stop host call at a time: the request text's buffer and the call's request are
// shared. False when this thread owned it already (a call made inside its own command).
bool enterMovieCall() {
    const LONG self = LONG(GetCurrentThreadId());
    if (movieState.callOwner == self) return false;
    waitHandlingSent([self] { return InterlockedCompareExchange(&movieState.callOwner, self, 0) == 0; });
    return true;
}

void leaveMovieCall(bool entered) {
    if (entered) InterlockedExchange(&movieState.callOwner, 0);
}

// Sends the command and returns once it has been carried out, also when it had to wait for
// another one (not on the window's own thread, where the one it waits for is further down).
void sendMovieCommand(int32_t command, LPARAM token) {
    const LRESULT held = SendMessageA(movieState.movieWindow, WM_COMMAND, WPARAM(command), token);
    if (held <= 0 || GetWindowThreadProcessId(movieState.movieWindow, nullptr) == GetCurrentThreadId()) return;
    waitHandlingSent(
        [held] { return LONG(InterlockedCompareExchange(&movieState.lastCarriedOut, 0, 0) - LONG(held)) >= 0; });
}

LPARAM nextCallToken() {
    static volatile LONG counter;
    // Never 0 (no host call) and unlike the small numbers a sender might give.
    return LPARAM(0x4D000000 | (InterlockedIncrement(&counter) & 0x00FFFFFF));
}

// A host call's command, with the token that tells it from other senders' while it is sent.
void sendHostCallCommand(int32_t command) {
    // The movie window is the main window's thread's: its graph's message loops would run
    // inside a drag of the main window and could take the drop. The script waits for it.
    waitForDrop();
    const LPARAM token = nextCallToken();
    InterlockedExchange(&movieState.callToken, LONG(token));
    sendMovieCommand(command, token);
    InterlockedExchange(&movieState.callToken, 0);
}
} // namespace

HLOCAL __cdecl moviePlayRequest(HLOCAL argument) {
    const bool entered = enterMovieCall();
    const BlockText request = takeString(argument);
    MovieRequest parsed{};
    // A refused request (too short, or a path too long for the field) asks for nothing.
    if (request.present && parseMovieRequest(request.text, &parsed)) {
        movieState.callRequest = parsed;
        sendHostCallCommand(CMD_MOVIE_PLAY);
    }
    leaveMovieCall(entered);
    return nullptr;
}

HLOCAL __cdecl movieStopRequest(HLOCAL argument) {
    freeBlock(argument);
    const bool entered = enterMovieCall();
    sendHostCallCommand(CMD_MOVIE_STOP);
    leaveMovieCall(entered);
    return nullptr;
}

HLOCAL __cdecl moviePollRequest(HLOCAL argument) {
    freeBlock(argument);
    return makeIntBlock(pollMovieEvents() == 1 ? 1 : 0);
}
