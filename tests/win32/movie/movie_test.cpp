// The movie module under Wine: real DirectShow graphs playing generated AVI clips in the movie
// window over a stand-in engine display, host functions called from another thread as the
// engine calls them, and what is drawn read back from the screen.
#include "host/functions/movie.h"
#include "host/functions/host_functions.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "avi_clip.h"
#include "fake_oxm.h"
#include "host/engine/value_blocks.h"
#include "host/functions/movie_graph.h"
#include "tests/harness/game.h"
#include "tests/harness/host_process.h"
#include "pump.h"
#include "screen.h"
#include "tests/harness/temp_folder.h"

namespace {

constexpr Rgb kEngineColour{96, 48, 0};
constexpr Quadrants kShortBody{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
constexpr Quadrants kShortLast{{0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}};
constexpr Quadrants kOtherBody{{255, 255, 255}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
constexpr DWORD kDrawnWithin = 8000;

std::unique_ptr<TempFolder> clips;

// Wine 8 registers Windows Media decoder objects, and while a graph is built its filter mapper
// writes their filter data with a read past the end of a heap block: now and then that faults
// inside RenderFile. The clips here need none of them, so the movie tests' own Wine prefix
// (VESK_WINE_SCENARIO=movie, set by CTest) goes without their registration.
bool withoutMediaObjects() {
    const char *scenario = getenv("VESK_WINE_SCENARIO");
    if (!scenario || strcmp(scenario, "movie") != 0) return true; // someone else's prefix: leave it
    const LONG result = SHDeleteKeyA(HKEY_CLASSES_ROOT, "DirectShow\\MediaObjects\\Categories");
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// A display window of our own in the engine's place: a visible 800 × 600 child in one colour.
LRESULT CALLBACK EngineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerTestClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSA main{};
    main.lpfnWndProc = MainProc;
    main.hInstance = GetModuleHandleA(nullptr);
    main.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    main.lpszClassName = "movie test main";
    RegisterClassA(&main);
    WNDCLASSA display{};
    display.lpfnWndProc = EngineProc;
    display.hInstance = GetModuleHandleA(nullptr);
    display.hbrBackground = CreateSolidBrush(RGB(kEngineColour.r, kEngineColour.g, kEngineColour.b));
    display.lpszClassName = "movie test display";
    RegisterClassA(&display);
}

std::string request(const char *place, const std::string &path) {
    return std::string(place) + path;
}

class MovieModule : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(withoutMediaObjects());
        clips = std::make_unique<TempFolder>("movie");
        AviClip shortClip; // 64 × 48, 10 frames at 10 fps: one second
        ASSERT_TRUE(clips->write("SHORT.AVI", makeAviClip(shortClip, quadrantPainter(shortClip, kShortBody, kShortLast))));
        AviClip longClip;
        longClip.frames = 80; // eight seconds: still playing while the test looks
        ASSERT_TRUE(clips->write("LONG.AVI", makeAviClip(longClip, quadrantPainter(longClip, kShortBody, kShortLast))));
        AviClip otherClip;
        otherClip.width = 32;
        otherClip.height = 32;
        otherClip.frames = 80;
        ASSERT_TRUE(clips->write("OTHER.AVI", makeAviClip(otherClip, quadrantPainter(otherClip, kOtherBody, kOtherBody))));
        AviClip soundClip;
        soundClip.sound = true;
        ASSERT_TRUE(clips->write("SOUND.AVI", makeAviClip(soundClip, quadrantPainter(soundClip, kShortBody, kShortLast))));
        ASSERT_TRUE(clips->write("TEXT.AVI", "This is a text file, not a movie.\r\n"));
    }
    static void TearDownTestSuite() { clips.reset(); }

    void SetUp() override {
        resetHostProcess();
        registerTestClasses();
        fake = fakeEngineLibrary();
        ASSERT_NE(fake.registrationCount, nullptr) << "the test must load the fake OXM.DLL beside it";
        fake.forgetRegistrations();
        RECT outer = {0, 0, 800, 600};
        const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        AdjustWindowRect(&outer, style, FALSE);
        main = CreateWindowExA(0, "movie test main", "movie test", style, 20, 20, outer.right - outer.left,
                               outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(main, nullptr);
        display = CreateWindowExA(0, "movie test display", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 800, 600,
                                  main, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(display, nullptr);
        ShowWindow(main, SW_SHOW);
        UpdateWindow(main);
        ASSERT_EQ(startMovieModule(main, GetModuleHandleA(nullptr), display, 128, 129, 130), 0);
        ASSERT_NE(movieState.movieWindow, nullptr);
        play = fake.registeredFunction(128);
        stop = fake.registeredFunction(129);
        poll = fake.registeredFunction(130);
        ASSERT_TRUE(play && stop && poll);
        pumpFor(100);
    }

    void TearDown() override {
        shutdownMovieModule();
        if (main) DestroyWindow(main);
        pumpFor(50);
    }

    // Host function 128 with a request text, on another thread.
    void playRequest(const std::string &text) { EXPECT_EQ(callOnEngineThread(play, makeStringBlock(text.c_str())), nullptr); }
    void stopRequest() { EXPECT_EQ(callOnEngineThread(stop, nullptr), nullptr); }
    int32_t pollRequest() {
        HLOCAL answer = callOnEngineThread(poll, nullptr);
        EXPECT_NE(answer, nullptr);
        return takeInt(answer);
    }

    // The movie window's outer rectangle in the main window's client coordinates.
    RECT movieRectInMain() {
        RECT r;
        GetWindowRect(movieState.movieWindow, &r);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT *>(&r), 2);
        return r;
    }

    // Whether the four quadrants of the movie window show q on the screen, waiting for the
    // renderer to draw them.
    ::testing::AssertionResult showsQuadrants(const Quadrants &q, DWORD within = kDrawnWithin) {
        RECT client;
        GetClientRect(movieState.movieWindow, &client);
        POINT origin = {0, 0};
        ClientToScreen(movieState.movieWindow, &origin);
        const int w = client.right, h = client.bottom;
        const POINT at[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
        const Rgb want[4] = {q.topLeft, q.topRight, q.bottomLeft, q.bottomRight};
        Rgb seen[4];
        auto matches = [&] {
            for (int i = 0; i < 4; ++i) {
                seen[i] = screenPixel(origin.x + at[i].x, origin.y + at[i].y);
                if (!sameColour(seen[i], want[i])) return false;
            }
            return true;
        };
        if (pumpUntil(matches, within)) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        for (int i = 0; i < 4; ++i)
            failure << "at (" << at[i].x << ", " << at[i].y << ") of the movie window: seen " << describe(seen[i])
                    << ", wanted " << describe(want[i]) << "; ";
        return failure;
    }

    // Whether the screen at a point of the main window's client area shows the engine display.
    bool showsEngineAt(int x, int y, DWORD within = 3000) {
        POINT p = {x, y};
        ClientToScreen(main, &p);
        return pumpUntil([&] { return sameColour(screenPixel(p.x, p.y), kEngineColour); }, within);
    }

    // The visible video windows inside the movie window.
    int videoWindowsInMovieWindow() {
        int count = 0;
        for (HWND child = GetWindow(movieState.movieWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child)) ++count;
        return count;
    }

    bool waitForCompletion(DWORD ms) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            if (pollRequest() == 0) return true;
            pumpFor(50);
        }
        return false;
    }

    FakeEngineLibrary fake{};
    HWND main = nullptr;
    HWND display = nullptr;
    HostFunction play = nullptr, stop = nullptr, poll = nullptr;
};

TEST_F(MovieModule, RegistersItsHostFunctionsAndMakesAHiddenChildWindow) {
    ASSERT_EQ(fake.registrationCount(), 3);
    EXPECT_EQ(fake.registrationId(0), 128);
    EXPECT_EQ(fake.registrationId(1), 129);
    EXPECT_EQ(fake.registrationId(2), 130);
    // Play and stop behind the gate that answers at once during a stop of the script.
    EXPECT_EQ(fake.registrationFunction(0), (&gatedHostCall<moviePlayRequest, kNoAnswer>));
    EXPECT_EQ(fake.registrationFunction(1), (&gatedHostCall<movieStopRequest, kNoAnswer>));
    EXPECT_EQ(fake.registrationFunction(2), &moviePollRequest);

    char text[64];
    GetClassNameA(movieState.movieWindow, text, sizeof text);
    EXPECT_STREQ(text, "oxm avi");
    GetWindowTextA(movieState.movieWindow, text, sizeof text);
    EXPECT_STREQ(text, "OXM avi window");
    EXPECT_EQ(GetClassLongA(movieState.movieWindow, GCL_STYLE), LONG(CS_OWNDC));
    EXPECT_EQ(GetClassLongPtrA(movieState.movieWindow, GCLP_HBRBACKGROUND), 0);
    EXPECT_EQ(DWORD(GetWindowLongA(movieState.movieWindow, GWL_STYLE)) & ~DWORD(WS_VISIBLE), 0x46000000u);
    // Created without extended style; the creation's placement at the top of the z-order marks
    // it topmost.
    EXPECT_EQ(GetWindowLongA(movieState.movieWindow, GWL_EXSTYLE) & ~WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetParent(movieState.movieWindow), main);
    EXPECT_FALSE(IsWindowVisible(movieState.movieWindow));
    // As large as the main window's outer rectangle, at the client's origin.
    RECT outer, movie = movieRectInMain();
    GetWindowRect(main, &outer);
    EXPECT_EQ(movie.left, 0);
    EXPECT_EQ(movie.top, 0);
    EXPECT_EQ(movie.right - movie.left, outer.right - outer.left);
    EXPECT_EQ(movie.bottom - movie.top, outer.bottom - outer.top);
    // Nothing plays before the first movie.
    EXPECT_EQ(pollRequest(), 0);
    EXPECT_FALSE(movieGraphExists());
}

TEST_F(MovieModule, PlaysAtThePlaceAndSizeAskedWithTheVideoScaledToFillIt) {
    playRequest(request("0100,0050,0640,0480,", clips->file("LONG.AVI")));
    EXPECT_EQ(movieState.movieActive, 1);
    EXPECT_TRUE(IsWindowVisible(movieState.movieWindow));
    const RECT r = movieRectInMain();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 740);
    EXPECT_EQ(r.bottom, 530);
    EXPECT_EQ(movieState.movieRequest.x, 100);
    EXPECT_EQ(movieState.movieRequest.width, 640);
    // The platform's video window is the movie window's child and fills it.
    HWND video = GetWindow(movieState.movieWindow, GW_CHILD);
    ASSERT_NE(video, nullptr);
    RECT videoRect;
    GetWindowRect(video, &videoRect);
    MapWindowPoints(nullptr, movieState.movieWindow, reinterpret_cast<POINT *>(&videoRect), 2);
    EXPECT_EQ(videoRect.left, 0);
    EXPECT_EQ(videoRect.top, 0);
    EXPECT_EQ(videoRect.right, 640);
    EXPECT_EQ(videoRect.bottom, 480);
    // The 64 × 48 frame really is drawn there, ten times its size; the engine's display shows
    // around it.
    EXPECT_TRUE(showsQuadrants(kShortBody));
    EXPECT_TRUE(showsEngineAt(50, 25));
    EXPECT_TRUE(showsEngineAt(770, 560));
    EXPECT_EQ(pollRequest(), 1);

    if (const char *shot = getenv("VESK_MOVIE_SHOT")) {
        RECT outer;
        GetWindowRect(main, &outer);
        EXPECT_TRUE(saveScreenshot(shot, outer)) << shot;
    }
    stopRequest();
}

TEST_F(MovieModule, AnswersPlayingUntilCompletionAndKeepsTheLastPictureUntilStopped) {
    playRequest(request("0080,0060,0320,0240,", clips->file("SHORT.AVI")));
    EXPECT_EQ(pollRequest(), 1);
    ASSERT_TRUE(waitForCompletion(15000)) << "no completion event within 15 s of a one-second clip";
    EXPECT_EQ(movieState.moviePlaying, 0);
    EXPECT_EQ(movieState.movieActive, 1);
    EXPECT_EQ(pollRequest(), 0);
    // Finished: the last picture stays on the screen.
    pumpFor(300);
    EXPECT_TRUE(IsWindowVisible(movieState.movieWindow));
    EXPECT_TRUE(showsQuadrants(kShortLast));
    pumpFor(500);
    EXPECT_TRUE(showsQuadrants(kShortLast, 0)) << "the last picture went away before the stop";

    stopRequest();
    EXPECT_EQ(movieState.movieActive, 0);
    EXPECT_FALSE(IsWindowVisible(movieState.movieWindow));
    EXPECT_FALSE(movieGraphExists());
    EXPECT_TRUE(showsEngineAt(80 + 80, 60 + 60));
    EXPECT_TRUE(showsEngineAt(80 + 240, 60 + 180));
    EXPECT_EQ(pollRequest(), 0);
}

TEST_F(MovieModule, PlaysAClipWithSound) {
    playRequest(request("0000,0000,0320,0240,", clips->file("SOUND.AVI")));
    EXPECT_EQ(movieState.movieActive, 1);
    EXPECT_TRUE(showsQuadrants(kShortBody));
    EXPECT_TRUE(waitForCompletion(15000));
    stopRequest();
}

TEST_F(MovieModule, DefaultRectangleIsTheReferenceWindowsClientArea) {
    RECT outer;
    GetWindowRect(main, &outer);
    const int outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;

    // Before the first movie the movie window is as large as the main window's outer rectangle.
    playRequest(request("0100,0050,0000,0480,", clips->file("LONG.AVI")));
    RECT r = movieRectInMain();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, outerWidth);
    EXPECT_EQ(r.bottom, outerHeight);
    EXPECT_EQ(movieState.movieRequest.x, 0);
    EXPECT_EQ(movieState.movieRequest.y, 0);
    EXPECT_EQ(movieState.movieRequest.width, outerWidth);
    EXPECT_EQ(movieState.movieRequest.height, outerHeight);
    stopRequest();

    // After a movie, that movie's size; a negative height asks for the default too.
    playRequest(request("0010,0020,0320,0240,", clips->file("LONG.AVI")));
    stopRequest();
    playRequest(request("0100,0050,0640,-001,", clips->file("LONG.AVI")));
    r = movieRectInMain();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 240);
    EXPECT_TRUE(showsQuadrants(kShortBody));
    stopRequest();

    // Through the main window's dispatcher the main window's client area is the reference.
    ASSERT_TRUE(
        parseMovieRequest(request("0100,0050,0000,0000,", clips->file("LONG.AVI")).c_str(), &movieState.movieRequest));
    EXPECT_EQ(handleMovieCommand(main, CMD_MOVIE_PLAY), 0);
    r = movieRectInMain();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(handleMovieCommand(main, CMD_MOVIE_STOP), 0);
    EXPECT_EQ(movieState.movieActive, 0);
}

TEST_F(MovieModule, PlayWhilePlayingRestartsInTheSameWindow) {
    playRequest(request("0000,0000,0320,0240,", clips->file("LONG.AVI")));
    const HWND window = movieState.movieWindow;
    EXPECT_TRUE(showsQuadrants(kShortBody));
    HWND firstVideo = GetWindow(movieState.movieWindow, GW_CHILD);

    playRequest(request("0200,0100,0400,0300,", clips->file("OTHER.AVI")));
    EXPECT_EQ(movieState.movieWindow, window);
    EXPECT_EQ(movieState.movieActive, 1);
    EXPECT_EQ(pollRequest(), 1);
    const RECT r = movieRectInMain();
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 600);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_TRUE(showsQuadrants(kOtherBody));
    // The first movie's video window was given up with its graph.
    EXPECT_EQ(videoWindowsInMovieWindow(), 1);
    EXPECT_TRUE(!IsWindow(firstVideo) || GetParent(firstVideo) != movieState.movieWindow ||
                !IsWindowVisible(firstVideo));
    // Where only the first movie was, the engine's display shows again.
    EXPECT_TRUE(showsEngineAt(100, 50));
    stopRequest();
}

TEST_F(MovieModule, FilesThatCannotPlayLeaveTheModuleIdle) {
    const struct {
        const char *name;
        std::string path;
    } cases[] = {
        {"missing file", clips->file("NOSUCH.AVI")},
        {"text file", clips->file("TEXT.AVI")},
        {"empty path", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        playRequest(request("0100,0050,0640,0480,", c.path));
        EXPECT_EQ(movieState.movieActive, 0);
        EXPECT_EQ(movieState.moviePlaying, 0);
        EXPECT_FALSE(movieGraphExists());
        EXPECT_FALSE(IsWindowVisible(movieState.movieWindow));
        EXPECT_EQ(pollRequest(), 0);
        EXPECT_EQ(playMovie(movieState.movieRequest.path, movieState.movieWindow), -1);
    }
    // A failing start while a movie plays has stopped that movie first.
    playRequest(request("0000,0000,0320,0240,", clips->file("LONG.AVI")));
    ASSERT_EQ(movieState.movieActive, 1);
    playRequest(request("0000,0000,0320,0240,", clips->file("TEXT.AVI")));
    EXPECT_EQ(movieState.movieActive, 0);
    EXPECT_FALSE(IsWindowVisible(movieState.movieWindow));
    EXPECT_EQ(pollRequest(), 0);
    EXPECT_TRUE(showsEngineAt(160, 120));
}

TEST_F(MovieModule, RefusedRequestsChangeNothing) {
    const std::string playing = request("0010,0020,0320,0240,", clips->file("LONG.AVI"));
    playRequest(playing);
    ASSERT_EQ(movieState.movieActive, 1);
    const MovieRequest before = movieState.movieRequest;
    const std::string refused[] = {
        "0100,0050,0640,0480",                          // shorter than the number fields
        "",                                             // empty
        "0100,0050,0640,0480," + std::string(260, 'p'), // a path the field can't hold whole
    };
    for (const std::string &text : refused) {
        playRequest(text);
        EXPECT_EQ(memcmp(&movieState.movieRequest, &before, sizeof before), 0) << text.size();
        EXPECT_EQ(movieState.movieActive, 1) << text.size();
        EXPECT_EQ(pollRequest(), 1) << text.size();
    }
    // A null argument is no request either.
    EXPECT_EQ(callOnEngineThread(play, nullptr), nullptr);
    EXPECT_EQ(memcmp(&movieState.movieRequest, &before, sizeof before), 0);
    const RECT r = movieRectInMain();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 330);
    EXPECT_TRUE(showsQuadrants(kShortBody));
    stopRequest();
}

TEST_F(MovieModule, StopWithoutAMovieChangesNothing) {
    stopRequest();
    EXPECT_EQ(stopMovie(), -1);
    EXPECT_EQ(movieState.movieActive, 0);
    EXPECT_FALSE(IsWindowVisible(movieState.movieWindow));
    EXPECT_EQ(pollRequest(), 0);
    // After a stop, a second stop does nothing either.
    playRequest(request("0000,0000,0320,0240,", clips->file("LONG.AVI")));
    stopRequest();
    EXPECT_EQ(stopMovie(), -1);
    EXPECT_EQ(pollRequest(), 0);
}

TEST_F(MovieModule, HostFunctionsReleaseTheirArguments) {
    HLOCAL text = makeStringBlock(request("0000,0000,0320,0240,", clips->file("NOSUCH.AVI")).c_str());
    HLOCAL shortText = makeStringBlock("0000");
    HLOCAL number = makeIntBlock(7);
    HLOCAL other = makeIntBlock(8);
    EXPECT_EQ(callOnEngineThread(play, text), nullptr);
    EXPECT_EQ(callOnEngineThread(play, shortText), nullptr);
    EXPECT_EQ(callOnEngineThread(stop, number), nullptr);
    for (HLOCAL block : {text, shortText, number}) EXPECT_EQ(LocalSize(block), 0u) << "argument kept";
    HLOCAL answer = callOnEngineThread(poll, other);
    ASSERT_NE(answer, nullptr);
    // The answer may reuse the released argument's handle.
    EXPECT_TRUE(answer == other || LocalSize(other) == 0) << "argument kept";
    EXPECT_EQ(LocalSize(answer), 8u);
    EXPECT_EQ(takeInt(answer), 0);
}

TEST_F(MovieModule, DispatcherCommandsActOnTheLowWordOnly) {
    ASSERT_TRUE(
        parseMovieRequest(request("0000,0000,0320,0240,", clips->file("LONG.AVI")).c_str(), &movieState.movieRequest));
    for (WPARAM other : {WPARAM(40001), WPARAM(CMD_MOVIE_EVENT), WPARAM(0), WPARAM(0xFFFF)}) {
        EXPECT_EQ(handleMovieCommand(main, other), 0);
        EXPECT_EQ(movieState.movieActive, 0) << other;
    }
    EXPECT_EQ(handleMovieCommand(main, MAKEWPARAM(CMD_MOVIE_PLAY, 1)), 0);
    EXPECT_EQ(movieState.movieActive, 1);
    // The graph's notifications reach the movie window and change nothing.
    SendMessageA(movieState.movieWindow, WM_COMMAND, CMD_MOVIE_EVENT, 0);
    EXPECT_EQ(movieState.movieActive, 1);
    EXPECT_EQ(handleMovieCommand(main, MAKEWPARAM(CMD_MOVIE_STOP, 1)), 0);
    EXPECT_EQ(movieState.movieActive, 0);
}

TEST_F(MovieModule, ShutdownReleasesAPlayingMovieAndLaterStopsFindNothing) {
    // COM stays in use on this thread after the module's shutdown, as it may in a program.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    playRequest(request("0000,0000,0320,0240,", clips->file("LONG.AVI")));
    ASSERT_EQ(movieState.movieActive, 1);
    shutdownMovieModule();
    EXPECT_FALSE(movieGraphExists());
    EXPECT_EQ(movieState.movieActive, 0);
    EXPECT_EQ(pollRequest(), 0);
    // The script runs on until the engine is stopped: its stop still reaches the window, and
    // so does a new movie, which no longer starts.
    stopRequest();
    EXPECT_EQ(movieState.movieActive, 0);
    playRequest(request("0000,0000,0320,0240,", clips->file("LONG.AVI")));
    EXPECT_EQ(movieState.movieActive, 0);
    EXPECT_EQ(movieState.moviePlaying, 0);
    EXPECT_FALSE(movieGraphExists());
    EXPECT_EQ(videoWindowsInMovieWindow(), 0);
    EXPECT_EQ(pollRequest(), 0);
    // A second shutdown (TearDown's) does nothing: COM was started once and ended once.
    CoUninitialize();
}

// The engine's thread polls while the window's thread starts, restarts and stops movies; the
// graph is never released under a poll.
DWORD WINAPI pollWithoutPause(LPVOID parameter) {
    auto *state = static_cast<volatile LONG *>(parameter);
    while (!state[0]) {
        const int32_t value = takeInt(moviePollRequest(nullptr));
        if (value != 0 && value != 1) InterlockedIncrement(&state[1]);
        InterlockedIncrement(&state[2]);
    }
    return 0;
}

TEST_F(MovieModule, PollingOnAnotherThreadWhileMoviesComeAndGo) {
    volatile LONG state[3] = {0, 0, 0}; // stop, odd answers, polls
    HANDLE poller = CreateThread(nullptr, 0, pollWithoutPause, const_cast<LONG *>(state), 0, nullptr);
    for (int round = 0; round < 6; ++round) {
        playRequest(request("0000,0000,0160,0120,", clips->file(round % 2 ? "SHORT.AVI" : "LONG.AVI")));
        pumpFor(50);
        if (round % 3 == 2) stopRequest();
    }
    shutdownMovieModule();
    InterlockedExchange(&state[0], 1);
    WaitForSingleObject(poller, 10000);
    CloseHandle(poller);
    EXPECT_EQ(state[1], 0);
    EXPECT_GT(state[2], 10);
}

} // namespace
