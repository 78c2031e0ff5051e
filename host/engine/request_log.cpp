#include "host/engine/request_log.h"

void logRequest(RequestLog &log, const PostedRequest &request) {
    if (log.count == kRequestLogCapacity) queueDropFront(log, 1);
    queuePushBack(log, request);
}

uint32_t takeRequestOrigin(RequestLog &log, uint32_t command, int32_t lParam) {
    for (size_t i = 0; i < log.count; ++i) {
        const PostedRequest found = queueAt(log, i);
        if (found.command != command || found.lParam != lParam) continue;
        queueDropFront(log, i + 1);
        return found.run;
    }
    return 0;
}
