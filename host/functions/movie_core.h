// The text with which a script asks for a movie: four fixed-width numbers and a path.
// Pure: no windows.h; the movie module keeps the last request that was accepted.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr size_t kMoviePathCapacity = 260; // at most 259 characters and the NUL
inline constexpr size_t kMovieRequestHeader = 20; // "xxxx,yyyy,wwww,hhhh," then the path

struct MovieRequest {
    int32_t x;     // left edge in the main window's client coordinates
    int32_t y;     // top edge
    int32_t width; // below 1 (or height below 1): the default rectangle
    int32_t height;
    char path[kMoviePathCapacity]; // ANSI code page, zero-filled after its end
};

// A four-character number field: 1000 × (c0 − '0') + 100 × (c1 − '0') + 10 × (c2 − '0') +
// (c3 − '0'), each character's code taken as a signed byte. Nothing is validated, so blanks
// and other characters give odd (even negative) numbers.
int32_t movieField(const char *four);

// Reads a request text into request. A text shorter than the 20 characters of the number
// fields, or whose path would not fit the path field whole (260 characters or more), is
// refused: the result is false and request is left as it was. A cut path could name
// another file, so it is never cut.
bool parseMovieRequest(const char *text, MovieRequest *request);

// A width or height below 1 asks for the whole client area of the reference window at its
// origin; the request then holds that rectangle.
void applyDefaultRect(MovieRequest *request, int32_t clientWidth, int32_t clientHeight);
