/*
 * Logs posted requests in order and takes them out by number.
 */
#include "host/engine/request_log.h"

void logRequest(RequestLog &log, const PostedRequest &request) {
    if (log.count == kRequestLogCapacity) queueDropFront(log, 1);
    queuePushBack(log, request);
}

bool takeRequest(RequestLog &log, uint32_t number, PostedRequest *out) {
    for (size_t i = 0; i < log.count; ++i) {
        const PostedRequest found = queueAt(log, i);
        if (found.number != number) continue;
        // found is a copy, so it outlives the drop of i + 1 entries, itself included.
        queueDropFront(log, i + 1);
        *out = found;
        return true;
    }
    return false;
}
