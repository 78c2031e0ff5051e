#include "host/functions/movie_graph.h"

#include <dshow.h>

#include <utility>

#include "host/engine/host_log.h"
#include "host/engine/scoped.h"
#include "host/engine/spin_flags.h"
#include "host/functions/movie_core.h"

namespace {
constexpr LONG kVideoStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The graph's references, released in the reverse of this order: the control first, the
// builder last.
struct MovieGraph {
    ComReference<IGraphBuilder> builder;
    ComReference<IVideoWindow> video;
    ComReference<IMediaEventEx> events;
    ComReference<IMediaControl> control;
};
// Emptied by releaseMovieGraph, which the module's shutdown calls before CoUninitialize: at
// static destruction, after it, there is nothing left to release.
MovieGraph graph;
// The poll host function takes events on the engine's thread while the window's thread may
// release the graph; the graph's references change only under this flag.
SpinFlag eventLock;

// A movie that could not be opened or rendered, with the HRESULT that says why.
void logMovieFailure(const char *what, const char *path, HRESULT result) {
    LogLine line{};
    logAppend(line, what);
    if (path) {
        logAppendAnsi(line, path);
        logAppend(line, ": ");
    }
    logAppend(line, "HRESULT ");
    logAppendHex(line, uint32_t(result));
    logEvent(line);
}
} // namespace

bool movieGraphExists() {
    return bool(graph.builder);
}

int32_t createMovieGraph() {
    MovieGraph built;
    const HRESULT created =
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, built.builder.outVoid());
    if (FAILED(created) || !built.builder) {
        logMovieFailure("movie not opened: the filter graph cannot be made, ", nullptr, created);
        return -1;
    }
    built.builder->QueryInterface(IID_IMediaControl, built.control.outVoid());
    built.builder->QueryInterface(IID_IVideoWindow, built.video.outVoid());
    built.builder->QueryInterface(IID_IMediaEventEx, built.events.outVoid());
    acquireFlag(&eventLock);
    graph = std::move(built);
    releaseFlag(&eventLock);
    return 0;
}

void releaseMovieGraph() {
    // The module's references are cleared first: hiding, detaching and releasing may dispatch
    // messages, whose handlers must find no graph rather than one half released.
    acquireFlag(&eventLock);
    MovieGraph released = std::move(graph);
    releaseFlag(&eventLock);
    if (released.video) {
        released.video->put_Visible(OAFALSE);
        released.video->put_Owner(OAHWND(0));
    }
    if (released.events) released.events->SetNotifyWindow(OAHWND(0), 0, 0);
    // The four references end with this scope, in the record's order.
}

HRESULT renderMovieFile(const char *path) {
    if (!graph.builder) return E_POINTER;
    WCHAR wide[kMoviePathCapacity] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kMoviePathCapacity);
    wide[kMoviePathCapacity - 1] = 0;
    const HRESULT rendered = graph.builder->RenderFile(wide, nullptr);
    if (rendered != S_OK) logMovieFailure("movie not rendered: ", path, rendered);
    return rendered;
}

bool movieHasVideo() {
    // The graph answers for its video renderer; without one it has nothing to answer with.
    LONG style = 0;
    return graph.video && SUCCEEDED(graph.video->get_WindowStyle(&style));
}

void showMovieVideo(HWND owner, HWND drain, int32_t width, int32_t height) {
    if (!graph.video) return;
    // Shown last: shown before its style and place, it paints its own caption frame, which
    // stays on the screen until a frame is drawn over it.
    graph.video->put_Owner(OAHWND(owner));
    graph.video->put_WindowStyle(kVideoStyle);
    graph.video->SetWindowPosition(0, 0, width, height);
    graph.video->put_MessageDrain(OAHWND(drain));
    graph.video->put_Visible(OATRUE);
}

void notifyMovieWindow(HWND window, UINT message, LONG_PTR instance) {
    if (graph.events) graph.events->SetNotifyWindow(OAHWND(window), LONG(message), instance);
}

void runMovieGraph() {
    if (graph.control) graph.control->Run();
}

void stopMovieGraph() {
    if (graph.control) graph.control->Stop();
}

bool takeMovieEvents(volatile LONG *playing) {
    acquireFlag(&eventLock);
    if (!graph.events) {
        releaseFlag(&eventLock);
        return false;
    }
    LONG code;
    LONG_PTR first, second;
    while (graph.events->GetEvent(&code, &first, &second, 0) == S_OK) {
        if (code == EC_COMPLETE) *playing = 0;
        graph.events->FreeEventParams(code, first, second);
    }
    releaseFlag(&eventLock);
    return true;
}

void setMoviePlaying(volatile LONG *playing, bool value) {
    acquireFlag(&eventLock);
    *playing = value ? 1 : 0;
    releaseFlag(&eventLock);
}
