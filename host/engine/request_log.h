// Which script posted a command: host functions post their commands to the main window as a
// message of their own whose lParam is a number drawn for the request, and log the command, its
// parameter and the script run under that number, so that the window's thread knows each
// request exactly (another program's command, even the same one, never takes its place) and can
// drop one whose script has since been stopped. Pure: no windows.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/engine/fixed_queue.h"

struct PostedRequest {
    uint32_t command; // the whole wParam of the command
    int32_t lParam;
    uint32_t run;    // the script run that posted it; runs are numbered from 1
    uint32_t number; // drawn for the request, carried by the message
};

inline constexpr size_t kRequestLogCapacity = 32;
// The requests still on their way, oldest first.
using RequestLog = FixedQueue<PostedRequest, kRequestLogCapacity>;

// Appends a request; when the log is full the oldest is forgotten (its message, should it
// still come, is then dropped).
void logRequest(RequestLog &log, const PostedRequest &request);
// The request with that number, taken out of the log with the older ones before it (messages
// arrive in posting order, so those were never delivered). False for a number not logged: a
// message that no host function posted.
bool takeRequest(RequestLog &log, uint32_t number, PostedRequest *out);
