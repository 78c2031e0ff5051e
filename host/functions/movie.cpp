#include "host/functions/movie.h"

#include <objbase.h>

#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
#include "host/engine/value_blocks.h"
#include "host/functions/movie_graph.h"

MovieRequest movieRequest;
HWND movieWindow;
volatile LONG movieActive;
volatile LONG moviePlaying;

namespace {
constexpr char kClassName[] = "oxm avi";
constexpr char kWindowTitle[] = "OXM avi window";
constexpr DWORD kMovieWindowStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

HWND moduleMainWindow;
HINSTANCE moduleInstance;
HWND moduleEngineWindow;
// From startMovieModule to shutdownMovieModule; no movie starts outside that span.
bool moduleOpen;
// CoInitialize succeeded, so the shutdown owes it a CoUninitialize.
bool comStarted;

void registerMovieClass() {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = MovieWindowProc;
    windowClass.hInstance = moduleInstance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
}

// As large as the main window, hidden, above its siblings.
void onMovieWindowCreate(HWND window) {
    RECT outer;
    GetWindowRect(moduleMainWindow, &outer);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_HIDEWINDOW | SWP_NOMOVE);
}

void runMovieCommand(WPARAM command, HWND referenceWindow) {
    switch (LOWORD(command)) {
    case CMD_MOVIE_PLAY:
        playMovie(movieRequest.path, referenceWindow);
        break;
    case CMD_MOVIE_STOP:
        stopMovie();
        break;
    default: // the graph's notifications among them
        break;
    }
}
} // namespace

int32_t startMovieModule(HWND mainWindow, HINSTANCE instance, HWND engineWindow, uint8_t playId, uint8_t stopId,
                         uint8_t pollId) {
    moduleMainWindow = mainWindow;
    moduleInstance = instance;
    moduleEngineWindow = engineWindow;
    // Play and stop send to the window's thread: during a stop of the script they answer at once.
    OXM_RegisterFunction(gatedHostCall<moviePlayRequest, kNoAnswer>, playId);
    OXM_RegisterFunction(gatedHostCall<movieStopRequest, kNoAnswer>, stopId);
    OXM_RegisterFunction(moviePollRequest, pollId);
    registerMovieClass();
    movieWindow = CreateWindowExA(0, kClassName, kWindowTitle, kMovieWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, mainWindow, nullptr, instance, nullptr);
    if (movieWindow) ShowWindow(movieWindow, SW_HIDE);
    comStarted = SUCCEEDED(CoInitialize(nullptr));
    moduleOpen = true;
    return 0;
}

void shutdownMovieModule() {
    if (!moduleOpen) return;
    moduleOpen = false;
    if (movieGraphExists()) releaseMovieGraph();
    // With the graph gone no movie is active: a stop that still arrives (the script runs on
    // until the engine stops it) must not reach for the released graph.
    movieActive = 0;
    setMoviePlaying(&moviePlaying, false);
    if (comStarted) CoUninitialize();
    comStarted = false;
}

LRESULT handleMovieCommand(HWND window, WPARAM command) {
    runMovieCommand(command, window);
    return 0;
}

namespace {
int32_t stopMovieNow() {
    if (!movieActive) return -1;
    stopMovieGraph();
    ShowWindow(movieWindow, SW_HIDE);
    SetWindowPos(moduleEngineWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    releaseMovieGraph();
    movieActive = 0;
    return 0;
}

int32_t playMovieNow(const char *path, HWND referenceWindow) {
    if (movieActive) stopMovieNow();
    if (!movieGraphExists()) {
        if (createMovieGraph() != 0) return -1;
        setMoviePlaying(&moviePlaying, false);
        movieActive = 0;
    }
    if (renderMovieFile(path) != S_OK) {
        releaseMovieGraph();
        setMoviePlaying(&moviePlaying, false);
        movieActive = 0;
        return -1;
    }
    RECT client{};
    GetClientRect(referenceWindow, &client);
    applyDefaultRect(&movieRequest, client.right - client.left, client.bottom - client.top);
    const MovieRequest &place = movieRequest;

    ShowWindow(movieWindow, SW_SHOW);
    SetWindowPos(moduleEngineWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(movieWindow, HWND_TOP, place.x + client.left, place.y + client.top, place.width, place.height, 0);
    showMovieVideo(movieWindow, moduleEngineWindow, place.width, place.height);
    notifyMovieWindow(movieWindow, WM_COMMAND, CMD_MOVIE_EVENT);
    runMovieGraph();
    setMoviePlaying(&moviePlaying, true);
    movieActive = 1;
    return 0;
}

} // namespace

// Building, running and releasing a graph run COM's own message loops, which dispatch posted
// commands: they count as the host's modal loops, so that no restart runs inside. During a
// stop, and once the module is shut down, no movie starts or stops.
int32_t playMovie(const char *path, HWND referenceWindow) {
    if (!moduleOpen || !enterModalLoop()) return -1;
    const int32_t result = playMovieNow(path, referenceWindow);
    leaveModalLoop();
    return result;
}

int32_t stopMovie() {
    if (!moduleOpen || !enterModalLoop()) return -1;
    const int32_t result = stopMovieNow();
    leaveModalLoop();
    return result;
}

int32_t pollMovieEvents() {
    // The playing flag changes only under the graph's event lock: a completion taken from an
    // old graph cannot clear the flag of a movie started since.
    if (!takeMovieEvents(&moviePlaying)) return 0;
    return moviePlaying ? 1 : 0;
}

LRESULT CALLBACK MovieWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        onMovieWindowCreate(window);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_COMMAND:
        runMovieCommand(wParam, window);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HLOCAL __cdecl moviePlayRequest(HLOCAL argument) {
    const char *text = takeString(argument);
    if (!text) return nullptr;
    // A refused request (too short, or a path too long for the field) asks for nothing.
    if (!parseMovieRequest(text, &movieRequest)) return nullptr;
    SendMessageA(movieWindow, WM_COMMAND, CMD_MOVIE_PLAY, 0);
    return nullptr;
}

HLOCAL __cdecl movieStopRequest(HLOCAL argument) {
    freeBlock(argument);
    SendMessageA(movieWindow, WM_COMMAND, CMD_MOVIE_STOP, 0);
    return nullptr;
}

HLOCAL __cdecl moviePollRequest(HLOCAL argument) {
    freeBlock(argument);
    return makeIntBlock(pollMovieEvents() == 1 ? 1 : 0);
}
