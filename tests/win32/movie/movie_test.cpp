// The movie module under Wine: real DirectShow graphs playing generated AVI clips in the movie
// window over a stand-in engine display, host functions called from another thread as the
// engine calls them, and what is drawn read back from the screen.
#include "host/functions/movie.h"
#include "host/functions/host_functions.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "avi_clip.h"
#include "fake_oxm.h"
#include "host/engine/script_gate.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/functions/movie_graph.h"
#include "tests/harness/test_window.h"
#include "tests/harness/game.h"
#include "tests/harness/host_process.h"
#include "pump.h"
#include "screen.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/time_scale.h"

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

// As the game's main window: the commands that its dispatcher does not know go to the module.
LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) return handleMovieCommand(window, wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The platform's video windows of this process that have no parent: a graph left behind, or
// one whose video window outlived it.
BOOL CALLBACK countStrayVideo(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    if (process == GetCurrentProcessId() && strcmp(title, "ActiveMovie Window") == 0) ++*reinterpret_cast<int *>(count);
    return TRUE;
}

int strayVideoWindows() {
    int count = 0;
    EnumWindows(countStrayVideo, LPARAM(&count));
    return count;
}

// Ends the program when its scope has not ended within ms: a hang then fails the run at once,
// with its name, instead of at CTest's time-out.
class Watchdog {
  public:
    Watchdog(const char *what, DWORD ms) : what_(what), ms_(ms), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = CreateThread(nullptr, 0, watch, this, 0, nullptr);
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
    ~Watchdog() {
        SetEvent(done_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        CloseHandle(done_);
    }

  private:
    static DWORD WINAPI watch(LPVOID parameter) {
        auto *self = static_cast<Watchdog *>(parameter);
        if (WaitForSingleObject(self->done_, self->ms_) == WAIT_TIMEOUT) {
            fprintf(stderr, "HANG: %s did not end within %lu ms\n", self->what_, static_cast<unsigned long>(self->ms_));
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
        return 0;
    }
    const char *what_;
    DWORD ms_;
    HANDLE done_;
    HANDLE thread_ = nullptr;
};

void registerTestClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerTestClass("movie test main", MainProc, HBRUSH(GetStockObject(BLACK_BRUSH)));
    registerTestClass("movie test display", EngineProc,
                      CreateSolidBrush(RGB(kEngineColour.r, kEngineColour.g, kEngineColour.b)));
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
        ASSERT_TRUE(
            clips->write("SHORT.AVI", makeAviClip(shortClip, quadrantPainter(shortClip, kShortBody, kShortLast))));
        AviClip longClip;
        longClip.frames = 80; // eight seconds: still playing while the test looks
        ASSERT_TRUE(clips->write("LONG.AVI", makeAviClip(longClip, quadrantPainter(longClip, kShortBody, kShortLast))));
        AviClip otherClip;
        otherClip.width = 32;
        otherClip.height = 32;
        otherClip.frames = 80;
        ASSERT_TRUE(
            clips->write("OTHER.AVI", makeAviClip(otherClip, quadrantPainter(otherClip, kOtherBody, kOtherBody))));
        AviClip soundClip;
        soundClip.sound = true;
        ASSERT_TRUE(
            clips->write("SOUND.AVI", makeAviClip(soundClip, quadrantPainter(soundClip, kShortBody, kShortLast))));
        AviClip emptyClip; // headers and no frame: it renders, and nothing is ever drawn
        emptyClip.headersOnly = true;
        ASSERT_TRUE(
            clips->write("EMPTY.AVI", makeAviClip(emptyClip, quadrantPainter(emptyClip, kShortBody, kShortLast))));
        ASSERT_TRUE(clips->write("SOUND.WAV", makeWaveFile(1500)));
        ASSERT_TRUE(clips->write("TEXT.AVI", "This is a text file, not a movie.\r\n"));
    }
    static void TearDownTestSuite() { clips.reset(); }

    void SetUp() override {
        resetHostProcess();
        registerTestClasses();
        fake = fakeEngineLibrary();
        ASSERT_NE(fake.registrationCount, nullptr) << "the test must load the fake OXM.DLL beside it";
        fake.forgetRegistrations();
        engine.registerFunction = fake.registerFunction;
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
    void playRequest(const std::string &text) {
        EXPECT_EQ(callOnEngineThread(play, makeStringBlock(text.c_str())), nullptr);
    }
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
        return pumpUntil([&] { return pollRequest() == 0; }, ms);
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

// A full-window request fills the 800 × 600 picture, the main window's client area, whoever
// asks and whatever size the movie before had.
TEST_F(MovieModule, DefaultRectangleIsTheMainWindowsClientArea) {
    const struct {
        const char *place;
        bool throughDispatcher;
        RECT shown; // in the main window's client area; also the stored request's place and size
    } cases[] = {
        {"0100,0050,0000,0480,", false, {0, 0, 800, 600}},   // before the first movie
        {"0010,0020,0320,0240,", false, {10, 20, 330, 260}}, // a movie of another size first
        {"0100,0050,0640,-001,", false, {0, 0, 800, 600}},   // a negative height asks for it too
        {"0100,0050,0000,0000,", true, {0, 0, 800, 600}},    // a play through the dispatcher
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.place);
        const std::string text = request(c.place, clips->file("LONG.AVI"));
        if (c.throughDispatcher) {
            ASSERT_TRUE(parseMovieRequest(text.c_str(), &movieState.movieRequest));
            EXPECT_EQ(handleMovieCommand(main, CMD_MOVIE_PLAY), 0);
        } else {
            playRequest(text);
        }
        ASSERT_EQ(movieState.movieActive, 1);
        const RECT r = movieRectInMain();
        EXPECT_EQ(r.left, c.shown.left);
        EXPECT_EQ(r.top, c.shown.top);
        EXPECT_EQ(r.right, c.shown.right);
        EXPECT_EQ(r.bottom, c.shown.bottom);
        EXPECT_EQ(movieState.movieRequest.x, c.shown.left);
        EXPECT_EQ(movieState.movieRequest.y, c.shown.top);
        EXPECT_EQ(movieState.movieRequest.width, c.shown.right - c.shown.left);
        EXPECT_EQ(movieState.movieRequest.height, c.shown.bottom - c.shown.top);
        EXPECT_TRUE(showsQuadrants(kShortBody));
        stopRequest();
    }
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

// Play and stop act on the script's movie, so during a stop of the script they release their
// argument and answer at once, changing nothing, without the window's thread: a stop may be
// waiting for the script's thread and handle no message. The poll only reads, and still answers.
TEST_F(MovieModule, DuringAStopOfTheScriptPlayAndStopAnswerAtOnceAndChangeNothing) {
    playRequest(request("0010,0020,0320,0240,", clips->file("LONG.AVI")));
    ASSERT_EQ(movieState.movieActive, 1);
    const MovieRequest before = movieState.movieRequest;
    ASSERT_EQ(beginStop(), StopStart::begun);
    const std::string other = request("0100,0050,0640,0480,", clips->file("SHORT.AVI"));
    for (HostFunction function : {play, stop}) {
        PendingCall call;
        call.function = function;
        call.argument = function == play ? makeStringBlock(other.c_str()) : makeIntBlock(1);
        const HLOCAL argument = call.argument;
        startOnEngineThread(&call);
        // Not a message is handled meanwhile.
        EXPECT_EQ(WaitForSingleObject(call.thread, scaledMs(10000)), WAIT_OBJECT_0)
            << (function == play ? "play" : "stop") << " waited for the window's thread";
        ASSERT_TRUE(finishCall(&call, 60000));
        EXPECT_EQ(call.result, nullptr);
        EXPECT_EQ(LocalSize(argument), 0u) << "argument kept";
    }
    pumpFor(100);
    EXPECT_EQ(memcmp(&movieState.movieRequest, &before, sizeof before), 0) << "a play went through";
    EXPECT_EQ(movieState.movieActive, 1) << "a stop went through";
    EXPECT_EQ(pollRequest(), 1);
    endStop();
    stopRequest();
    EXPECT_EQ(movieState.movieActive, 0);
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

// Whether the module's state agrees with itself and with the screen once nothing is under way.
::testing::AssertionResult settled(HWND movieWindow, int videoWindows) {
    const bool active = movieState.movieActive != 0;
    if (active != movieGraphExists() || active != (IsWindowVisible(movieWindow) != 0) ||
        videoWindows != (active ? 1 : 0))
        return ::testing::AssertionFailure() << "active " << active << ", graph " << movieGraphExists() << ", shown "
                                             << IsWindowVisible(movieWindow) << ", video windows " << videoWindows;
    const int stray = strayVideoWindows();
    if (stray != 0) return ::testing::AssertionFailure() << stray << " stray ActiveMovie windows";
    return ::testing::AssertionSuccess();
}

constexpr DWORD kAnswerWithin = 30000;

// Commands that reached the movie window's procedure, counted by a hook on the window's
// thread before the procedure runs: play, stop.
volatile LONG commandsSeen[2];

LRESULT CALLBACK countMovieCommands(int code, WPARAM wParam, LPARAM lParam) {
    const auto *sent = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && sent->message == WM_COMMAND && sent->hwnd == movieState.movieWindow) {
        if (LOWORD(sent->wParam) == CMD_MOVIE_PLAY) InterlockedIncrement(&commandsSeen[0]);
        if (LOWORD(sent->wParam) == CMD_MOVIE_STOP) InterlockedIncrement(&commandsSeen[1]);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The counting above, on this thread for a scope.
struct CommandCounting {
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, countMovieCommands, nullptr, GetCurrentThreadId());
    ~CommandCounting() {
        if (hook) UnhookWindowsHookEx(hook);
    }
};

// A host call made by a second engine thread once the first thread's command has reached
// the window's thread, so that it arrives while that command is carried out.
struct CallAfter {
    PendingCall call;
    volatile LONG *seen;
    LONG wanted;
};

DWORD WINAPI callAfterCommandSeen(LPVOID parameter) {
    auto *after = static_cast<CallAfter *>(parameter);
    waitUntil([&] { return *after->seen >= after->wanted; }, 10000);
    after->call.result = after->call.function(after->call.argument);
    InterlockedExchange(&after->call.returned, 1);
    return 0;
}

void startAfter(CallAfter *after) {
    after->call.thread = CreateThread(nullptr, 0, callAfterCommandSeen, after, 0, nullptr);
}

// Two threads of the engine at once: one plays while the other stops. DirectShow lets the
// second command in while the first is carried out; it waits for the first, so the second
// decides the outcome, and each call answers once.
TEST_F(MovieModule, PlayAndStopFromTwoEngineThreadsAtOnceAnswerOnceEach) {
    Watchdog watchdog("plays and stops from two engine threads", 120000);
    const CommandCounting counting;
    ASSERT_NE(counting.hook, nullptr);
    const std::string texts[] = {request("0000,0000,0320,0240,", clips->file("LONG.AVI")),
                                 request("0100,0050,0160,0120,", clips->file("SOUND.AVI"))};
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const bool stopLast = round % 2 == 0;
        if (!stopLast) playRequest(texts[1]); // the stop then has a movie to stop
        PendingCall first;
        CallAfter second{};
        first.function = stopLast ? play : stop;
        first.argument = stopLast ? makeStringBlock(texts[0].c_str()) : nullptr;
        second.call.function = stopLast ? stop : play;
        second.call.argument = stopLast ? nullptr : makeStringBlock(texts[0].c_str());
        second.seen = &commandsSeen[stopLast ? 0 : 1];
        second.wanted = *second.seen + 1;
        startOnEngineThread(&first);
        startAfter(&second);
        ASSERT_TRUE(finishCall(&first, kAnswerWithin)) << "the first call did not answer";
        ASSERT_TRUE(finishCall(&second.call, kAnswerWithin)) << "the second call did not answer";
        EXPECT_EQ(first.result, nullptr);
        EXPECT_EQ(second.call.result, nullptr);
        EXPECT_TRUE(settled(movieState.movieWindow, videoWindowsInMovieWindow()));
        EXPECT_EQ(movieState.movieActive, stopLast ? 0 : 1) << (stopLast ? "the stop came last" : "the play came last");
        if (!stopLast) {
            EXPECT_EQ(movieRectInMain().right, 320);
        }
    }
    stopRequest();
    EXPECT_TRUE(settled(movieState.movieWindow, videoWindowsInMovieWindow()));
    EXPECT_EQ(movieState.movieActive, 0);
}

// Another program posts stops and plays to the main window once the script's first play has
// reached the window's thread. The window's loop takes each in turn, and the script's next
// play, sent, comes in while the posted command's graph is stopped, released or built.
struct OutsidePoster {
    HWND window;
    LONG wanted; // plays seen before the poster begins
};

DWORD WINAPI postDuringStarts(LPVOID parameter) {
    const auto *poster = static_cast<const OutsidePoster *>(parameter);
    waitUntil([&] { return commandsSeen[0] >= poster->wanted; }, 10000);
    for (int n = 0; n < 16; ++n) {
        PostMessageA(poster->window, WM_COMMAND, WPARAM(n % 2 ? CMD_MOVIE_PLAY : CMD_MOVIE_STOP), 0);
        Sleep(25);
    }
    return 0;
}

// The script: movies back to back, as a script that plays without waiting does.
struct BackToBack {
    HostFunction play;
    std::string text;
    volatile LONG answered;
};

DWORD WINAPI playBackToBack(LPVOID parameter) {
    auto *script = static_cast<BackToBack *>(parameter);
    for (int n = 0; n < 8; ++n) {
        if (script->play(makeStringBlock(script->text.c_str())) != nullptr) return 1;
        InterlockedIncrement(&script->answered);
    }
    return 0;
}

// Commands posted from outside while the script starts movies back to back: a command that
// comes in while another is carried out waits for it. Every start answers, and no video
// window or graph is left behind.
TEST_F(MovieModule, CommandsPostedFromOutsideDuringStartsWaitForThem) {
    Watchdog watchdog("starts with commands posted from outside", 120000);
    const CommandCounting counting;
    ASSERT_NE(counting.hook, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OutsidePoster poster{main, commandsSeen[0] + 1};
        BackToBack script{play, request("0000,0000,0320,0240,", clips->file("LONG.AVI")), 0};
        HANDLE threads[2] = {CreateThread(nullptr, 0, postDuringStarts, &poster, 0, nullptr),
                             CreateThread(nullptr, 0, playBackToBack, &script, 0, nullptr)};
        const bool ended =
            pumpUntil([&] { return WaitForMultipleObjects(2, threads, TRUE, 0) == WAIT_OBJECT_0; }, 60000);
        ASSERT_TRUE(ended) << "after " << script.answered << " answers";
        DWORD code = 0;
        GetExitCodeThread(threads[1], &code);
        EXPECT_EQ(code, 0u) << "a play answered a block";
        EXPECT_EQ(script.answered, 8);
        for (HANDLE thread : threads) CloseHandle(thread);
        pumpFor(300); // what is still posted
        EXPECT_TRUE(settled(movieState.movieWindow, videoWindowsInMovieWindow()));
    }
    stopRequest();
    EXPECT_TRUE(settled(movieState.movieWindow, videoWindowsInMovieWindow()));
    EXPECT_EQ(movieState.movieActive, 0);
}

// A flood of plays from another program reaches the movie window while a movie starts, and the
// window's thread holds a command meanwhile (a player's close, held because the start is one of
// the host's modal loops). The close gets its turn once that start is over, not behind every
// play the flood queued; the flood's last play still plays after it. The close used to wait
// for each queued play in turn, 30 to 50 s for a flood of posted plays.
LONG floodShows;
LONG floodShowsAtRelease;
HWND floodReference;

// Stands in for the dispatcher's release of the held commands, which does nothing while a
// modal loop is open.
LRESULT CALLBACK FloodReleaseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kReleaseHeldMessage && !modalLoopOpen() && floodShowsAtRelease < 0) {
        floodShowsAtRelease = floodShows;
        noteCommandsReleased();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The movie window shown is a play carried out; the first one's start is when the flood's
// commands come in (as the start's own message loops dispatch them) and the close is held.
LRESULT CALLBACK countShowsAndFlood(int code, WPARAM wParam, LPARAM lParam) {
    const auto *sent = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && sent->message == WM_WINDOWPOSCHANGING && sent->hwnd == movieState.movieWindow &&
        (reinterpret_cast<const WINDOWPOS *>(sent->lParam)->flags & SWP_SHOWWINDOW) && ++floodShows == 1) {
        for (int n = 0; n < 20; ++n) runMovieCommand(CMD_MOVIE_PLAY, 0, floodReference);
        noteCommandsHeld();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MovieModule, AHeldCloseGoesAheadOfAFloodOfPlaysFromOutside) {
    Watchdog watchdog("a flood of plays from outside", 120000);
    // The stored request that plays from outside play.
    playRequest(request("0000,0000,0320,0240,", clips->file("LONG.AVI")));
    stopRequest();
    registerTestClass("movie test release", FloodReleaseProc);
    const HWND releaseWindow = CreateWindowExA(0, "movie test release", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(releaseWindow, nullptr);
    startupState.mainWindow = releaseWindow;
    floodShows = 0;
    floodShowsAtRelease = -1;
    floodReference = main;
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, countShowsAndFlood, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    PostMessageA(movieState.movieWindow, WM_COMMAND, CMD_MOVIE_PLAY, 0);
    EXPECT_TRUE(pumpUntil([] { return floodShowsAtRelease >= 0; }, 90000));
    EXPECT_EQ(floodShowsAtRelease, 1) << "the held close waited behind the plays from outside";
    // What the flood asked for last comes after it.
    EXPECT_TRUE(pumpUntil([] { return floodShows >= 2 && !movieState.commandRunning; }, 30000));
    pumpFor(300);
    EXPECT_EQ(floodShows, 2);
    EXPECT_EQ(movieState.movieActive, 1);
    UnhookWindowsHookEx(hook);
    stopRequest();
    EXPECT_EQ(movieState.movieActive, 0);
    startupState.mainWindow = nullptr;
    DestroyWindow(releaseWindow);
}

// A file that renders and never draws a frame: whatever shows where the movie is, it is one
// flat area, not the platform's video window with its caption frame.
TEST_F(MovieModule, AFileThatDrawsNoFrameShowsNoCaptionFrame) {
    playRequest(request("0100,0050,0320,0240,", clips->file("EMPTY.AVI")));
    ASSERT_EQ(movieState.movieActive, 1);
    HWND video = GetWindow(movieState.movieWindow, GW_CHILD);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(IsWindowVisible(video));
    EXPECT_EQ(GetWindowLongA(video, GWL_STYLE) & WS_CAPTION, 0);
    pumpFor(500);
    POINT origin = {0, 0};
    ClientToScreen(movieState.movieWindow, &origin);
    const Rgb first = screenPixel(origin.x, origin.y);
    int differing = 0;
    for (int y = 0; y < 240; y += 6)
        for (int x = 0; x < 320; x += 6)
            if (!sameColour(screenPixel(origin.x + x, origin.y + y), first)) ++differing;
    EXPECT_EQ(differing, 0) << "something drawn over the movie's place, around " << describe(first);
    stopRequest();
    EXPECT_EQ(strayVideoWindows(), 0);
}

// A sound file has no video: no window comes over the engine's display, the sound plays, and
// host function 130 answers 1 until its end, then 0.
TEST_F(MovieModule, ASoundFileShowsNoWindowAndAnswersAsAMovie) {
    playRequest(request("0100,0050,0320,0240,", clips->file("SOUND.WAV")));
    EXPECT_EQ(movieState.movieActive, 1);
    EXPECT_FALSE(IsWindowVisible(movieState.movieWindow));
    EXPECT_EQ(videoWindowsInMovieWindow(), 0);
    EXPECT_EQ(pollRequest(), 1);
    EXPECT_TRUE(showsEngineAt(200, 150));
    EXPECT_TRUE(waitForCompletion(15000)) << "no completion event within 15 s of a 1.5 s sound";
    EXPECT_FALSE(IsWindowVisible(movieState.movieWindow));
    stopRequest();
    EXPECT_EQ(movieState.movieActive, 0);
    EXPECT_EQ(pollRequest(), 0);
    EXPECT_TRUE(settled(movieState.movieWindow, videoWindowsInMovieWindow()));
}

} // namespace
