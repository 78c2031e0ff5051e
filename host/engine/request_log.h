// Which script posted a command: the commands that host functions post to the main window are
// logged in posting order with the number of the script run that posted them, so that the
// window's thread can drop a request whose script has since been stopped. Pure: no windows.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/engine/fixed_queue.h"

struct PostedRequest {
    uint32_t command; // the whole wParam
    int32_t lParam;
    uint32_t run;     // the script run that posted it; runs are numbered from 1
};

inline constexpr size_t kRequestLogCapacity = 32;
// The requests still on their way, oldest first.
using RequestLog = FixedQueue<PostedRequest, kRequestLogCapacity>;

// Appends a request; when the log is full the oldest is forgotten (its command then counts
// as anyone else's).
void logRequest(RequestLog &log, const PostedRequest &request);
// The run that posted the command the window's thread is handling, or 0 when it came from
// anyone else. Messages arrive in posting order, so the first logged request with the same
// command and parameter is this one; the older ones before it were never delivered and go.
uint32_t takeRequestOrigin(RequestLog &log, uint32_t command, int32_t lParam);
