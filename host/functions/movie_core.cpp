/*
 * Turns a script's request text into a rectangle and a path, then substitutes the client area once
 * the caller knows its size.
 */
#include "host/functions/movie_core.h"

#include <cstring>

int32_t movieField(const char *four) {
    int32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t code = static_cast<int8_t>(static_cast<uint8_t>(four[i]));
        // A blank counts as -16, so " 640" runs through -16, -154 and -1536 to -15360.
        value = value * 10 + (code - '0');
    }
    return value;
}

bool parseMovieRequest(const char *text, MovieRequest *request) {
    if (!text) return false;
    // Never look further than the longest text that could be accepted, plus one.
    const size_t length = strnlen(text, kMovieRequestHeader + kMoviePathCapacity);
    if (length < kMovieRequestHeader) return false;
    const size_t pathLength = length - kMovieRequestHeader;
    if (pathLength >= kMoviePathCapacity) return false;

    request->x = movieField(text);
    // Fields start five characters apart; the separator between them is skipped unchecked.
    request->y = movieField(text + 5);
    request->width = movieField(text + 10);
    request->height = movieField(text + 15);
    memset(request->path, 0, sizeof request->path);
    // pathLength is at most 259, so the zero fill above always leaves a terminating NUL.
    memcpy(request->path, text + kMovieRequestHeader, pathLength);
    return true;
}

void applyDefaultRect(MovieRequest *request, int32_t clientWidth, int32_t clientHeight) {
    if (request->width >= 1 && request->height >= 1) return;
    request->x = 0;
    request->y = 0;
    request->width = clientWidth;
    request->height = clientHeight;
}
