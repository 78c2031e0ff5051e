#include "host/functions/movie.h"

#include <objbase.h>

#include "host/engine/oxm_api.h"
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
    OXM_RegisterFunction(moviePlayRequest, playId);
    OXM_RegisterFunction(movieStopRequest, stopId);
    OXM_RegisterFunction(moviePollRequest, pollId);
    registerMovieClass();
    movieWindow = CreateWindowExA(0, kClassName, kWindowTitle, kMovieWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, mainWindow, nullptr, instance, nullptr);
    if (movieWindow) ShowWindow(movieWindow, SW_HIDE);
    CoInitialize(nullptr);
    return 0;
}

void shutdownMovieModule() {
    if (movieGraphExists()) releaseMovieGraph();
    // With the graph gone no movie is active: a stop that still arrives (the script runs on
    // until the engine stops it) must not reach for the released graph.
    movieActive = 0;
    moviePlaying = 0;
    CoUninitialize();
}

LRESULT handleMovieCommand(HWND window, WPARAM command) {
    runMovieCommand(command, window);
    return 0;
}

int32_t playMovie(const char *path, HWND referenceWindow) {
    if (movieActive) stopMovie();
    if (!movieGraphExists()) {
        if (createMovieGraph() != 0) return -1;
        moviePlaying = 0;
        movieActive = 0;
    }
    if (renderMovieFile(path) != S_OK) {
        releaseMovieGraph();
        moviePlaying = 0;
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
    moviePlaying = 1;
    movieActive = 1;
    return 0;
}

int32_t stopMovie() {
    if (!movieActive) return -1;
    stopMovieGraph();
    ShowWindow(movieWindow, SW_HIDE);
    SetWindowPos(moduleEngineWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    releaseMovieGraph();
    movieActive = 0;
    return 0;
}

int32_t pollMovieEvents() {
    bool completed;
    if (!takeMovieEvents(&completed)) return 0;
    if (completed) moviePlaying = 0;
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
