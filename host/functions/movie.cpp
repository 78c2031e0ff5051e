#include "host/functions/movie.h"

#include <objbase.h>

#include "host/engine/oxm_api.h"
#include "host/engine/script_gate.h"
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

void runMovieCommand(WPARAM command, HWND referenceWindow) {
    switch (LOWORD(command)) {
    case CMD_MOVIE_PLAY:
        playMovie(movieState.movieRequest.path, referenceWindow);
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
    movieState.moduleMainWindow = mainWindow;
    movieState.moduleInstance = instance;
    movieState.moduleEngineWindow = engineWindow;
    // Play and stop send to the window's thread: during a stop of the script they answer at once.
    OXM_RegisterFunction(gatedHostCall<moviePlayRequest, kNoAnswer>, playId);
    OXM_RegisterFunction(gatedHostCall<movieStopRequest, kNoAnswer>, stopId);
    OXM_RegisterFunction(moviePollRequest, pollId);
    registerMovieClass();
    movieState.movieWindow =
        CreateWindowExA(0, kClassName, kWindowTitle, kMovieWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, mainWindow, nullptr, instance, nullptr);
    if (movieState.movieWindow) ShowWindow(movieState.movieWindow, SW_HIDE);
    movieState.comStarted = SUCCEEDED(CoInitialize(nullptr));
    movieState.moduleOpen = true;
    return 0;
}

void shutdownMovieModule() {
    if (!movieState.moduleOpen) return;
    movieState.moduleOpen = false;
    if (movieGraphExists()) releaseMovieGraph();
    // With the graph gone no movie is active: a stop that still arrives (the script runs on
    // until the engine stops it) must not reach for the released graph.
    movieState.movieActive = 0;
    setMoviePlaying(&movieState.moviePlaying, false);
    if (movieState.comStarted) CoUninitialize();
    movieState.comStarted = false;
}

LRESULT handleMovieCommand(HWND window, WPARAM command) {
    runMovieCommand(command, window);
    return 0;
}

namespace {
int32_t stopMovieNow() {
    if (!movieState.movieActive) return -1;
    stopMovieGraph();
    ShowWindow(movieState.movieWindow, SW_HIDE);
    SetWindowPos(movieState.moduleEngineWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    releaseMovieGraph();
    movieState.movieActive = 0;
    return 0;
}

int32_t playMovieNow(const char *path, HWND referenceWindow) {
    if (movieState.movieActive) stopMovieNow();
    if (!movieGraphExists()) {
        if (createMovieGraph() != 0) return -1;
        setMoviePlaying(&movieState.moviePlaying, false);
        movieState.movieActive = 0;
    }
    if (renderMovieFile(path) != S_OK) {
        releaseMovieGraph();
        setMoviePlaying(&movieState.moviePlaying, false);
        movieState.movieActive = 0;
        return -1;
    }
    RECT client{};
    GetClientRect(referenceWindow, &client);
    applyDefaultRect(&movieState.movieRequest, client.right - client.left, client.bottom - client.top);
    const MovieRequest &place = movieState.movieRequest;

    ShowWindow(movieState.movieWindow, SW_SHOW);
    SetWindowPos(movieState.moduleEngineWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(movieState.movieWindow, HWND_TOP, place.x + client.left, place.y + client.top, place.width,
                 place.height, 0);
    showMovieVideo(movieState.movieWindow, movieState.moduleEngineWindow, place.width, place.height);
    notifyMovieWindow(movieState.movieWindow, WM_COMMAND, CMD_MOVIE_EVENT);
    runMovieGraph();
    setMoviePlaying(&movieState.moviePlaying, true);
    movieState.movieActive = 1;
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

int32_t pollMovieEvents() {
    // The playing flag changes only under the graph's event lock: a completion taken from an
    // old graph cannot clear the flag of a movie started since.
    if (!takeMovieEvents(&movieState.moviePlaying)) return 0;
    return movieState.moviePlaying ? 1 : 0;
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
    const BlockText request = takeString(argument);
    if (!request.present) return nullptr;
    // A refused request (too short, or a path too long for the field) asks for nothing.
    if (!parseMovieRequest(request.text, &movieState.movieRequest)) return nullptr;
    SendMessageA(movieState.movieWindow, WM_COMMAND, CMD_MOVIE_PLAY, 0);
    return nullptr;
}

HLOCAL __cdecl movieStopRequest(HLOCAL argument) {
    freeBlock(argument);
    SendMessageA(movieState.movieWindow, WM_COMMAND, CMD_MOVIE_STOP, 0);
    return nullptr;
}

HLOCAL __cdecl moviePollRequest(HLOCAL argument) {
    freeBlock(argument);
    return makeIntBlock(pollMovieEvents() == 1 ? 1 : 0);
}
