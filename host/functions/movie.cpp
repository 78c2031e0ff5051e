// PLACEHOLDER until the movie module lands.
#include "host/functions/movie.h"
int32_t startMovieModule(HWND, HINSTANCE, HWND, uint8_t, uint8_t, uint8_t) { return 0; }
void shutdownMovieModule() {}
LRESULT handleMovieCommand(HWND, WPARAM) { return 0; }
