// The movie module's binding to DirectShow: one filter graph at a time, built for a file, shown
// in a window of ours, run, stopped and asked for its events. Every call but createMovieGraph
// does nothing while no graph exists.
#pragma once
#include <windows.h>
#include <cstdint>

bool movieGraphExists();
// A new filter graph with its control, event and video-window interfaces. 0, or -1 when the
// graph can't be created (no reference is then kept).
int32_t createMovieGraph();
// Hides and detaches the video window, clears the notification window and releases the four
// references.
void releaseMovieGraph();

// Builds the whole graph for the file (an ANSI path of at most 259 characters). The platform's
// result: only S_OK means that everything in the file can be played.
HRESULT renderMovieFile(const char *path);
// Whether the rendered graph has a video window to show (a sound file has none).
bool movieHasVideo();
// The video fills owner (scaled to width × height) and passes its input on to drain.
void showMovieVideo(HWND owner, HWND drain, int32_t width, int32_t height);
void notifyMovieWindow(HWND window, UINT message, LONG_PTR instance);
void runMovieGraph();
void stopMovieGraph();

// Takes every pending event without waiting and frees it, clearing *playing when the
// completion event is among them. False when there is no graph. Safe on any thread: the graph
// is not released, and *playing not set, while events are being taken.
bool takeMovieEvents(volatile LONG *playing);
// Sets the playing flag under the same lock as the events are taken.
void setMoviePlaying(volatile LONG *playing, bool value);
