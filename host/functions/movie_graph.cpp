#include "host/functions/movie_graph.h"

#include <dshow.h>

#include "host/engine/scoped.h"
#include "host/engine/spin_flags.h"
#include "host/functions/movie_core.h"

namespace {
constexpr LONG kVideoStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

IGraphBuilder *graphBuilder;
IMediaControl *mediaControl;
IMediaEventEx *mediaEvent;
IVideoWindow *videoWindow;
// The poll host function takes events on the engine's thread while the window's thread may
// release the graph; the event reference changes only under this flag.
SpinFlag eventLock;

} // namespace

bool movieGraphExists() {
    return graphBuilder != nullptr;
}

int32_t createMovieGraph() {
    IGraphBuilder *builder = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void **>(&builder))) ||
        !builder)
        return -1;
    graphBuilder = builder;
    builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&mediaControl));
    builder->QueryInterface(IID_IVideoWindow, reinterpret_cast<void **>(&videoWindow));
    IMediaEventEx *events = nullptr;
    builder->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void **>(&events));
    acquireFlag(&eventLock);
    mediaEvent = events;
    releaseFlag(&eventLock);
    return 0;
}

void releaseMovieGraph() {
    // The module's references are cleared first: hiding, detaching and releasing may dispatch
    // messages, whose handlers must find no graph rather than one half released.
    acquireFlag(&eventLock);
    IMediaEventEx *events = mediaEvent;
    mediaEvent = nullptr;
    releaseFlag(&eventLock);
    IMediaControl *control = mediaControl;
    IVideoWindow *video = videoWindow;
    IGraphBuilder *builder = graphBuilder;
    mediaControl = nullptr;
    videoWindow = nullptr;
    graphBuilder = nullptr;
    if (video) {
        video->put_Visible(OAFALSE);
        video->put_Owner(OAHWND(0));
    }
    if (events) events->SetNotifyWindow(OAHWND(0), 0, 0);
    releaseComReference(control);
    releaseComReference(events);
    releaseComReference(video);
    releaseComReference(builder);
}

HRESULT renderMovieFile(const char *path) {
    if (!graphBuilder) return E_POINTER;
    WCHAR wide[kMoviePathCapacity] = {};
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kMoviePathCapacity);
    wide[kMoviePathCapacity - 1] = 0;
    return graphBuilder->RenderFile(wide, nullptr);
}

bool movieHasVideo() {
    // The graph answers for its video renderer; without one it has nothing to answer with.
    LONG style = 0;
    return videoWindow && SUCCEEDED(videoWindow->get_WindowStyle(&style));
}

void showMovieVideo(HWND owner, HWND drain, int32_t width, int32_t height) {
    if (!videoWindow) return;
    // Shown last: shown before its style and place, it paints its own caption frame, which
    // stays on the screen until a frame is drawn over it.
    videoWindow->put_Owner(OAHWND(owner));
    videoWindow->put_WindowStyle(kVideoStyle);
    videoWindow->SetWindowPosition(0, 0, width, height);
    videoWindow->put_MessageDrain(OAHWND(drain));
    videoWindow->put_Visible(OATRUE);
}

void notifyMovieWindow(HWND window, UINT message, LONG_PTR instance) {
    if (mediaEvent) mediaEvent->SetNotifyWindow(OAHWND(window), LONG(message), instance);
}

void runMovieGraph() {
    if (mediaControl) mediaControl->Run();
}

void stopMovieGraph() {
    if (mediaControl) mediaControl->Stop();
}

bool takeMovieEvents(volatile LONG *playing) {
    acquireFlag(&eventLock);
    if (!mediaEvent) {
        releaseFlag(&eventLock);
        return false;
    }
    LONG code;
    LONG_PTR first, second;
    while (mediaEvent->GetEvent(&code, &first, &second, 0) == S_OK) {
        if (code == EC_COMPLETE) *playing = 0;
        mediaEvent->FreeEventParams(code, first, second);
    }
    releaseFlag(&eventLock);
    return true;
}

void setMoviePlaying(volatile LONG *playing, bool value) {
    acquireFlag(&eventLock);
    *playing = value ? 1 : 0;
    releaseFlag(&eventLock);
}
