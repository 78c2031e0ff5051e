// Fuzz target: arbitrary bytes as the string block with which a script asks for a movie,
// read as the host reads it (the text into its 512-byte buffer, then the request). An accepted
// request must hold the text's four numbers and its whole path; a refused one must leave the
// request as it was.
#include <cstdint>
#include <cstring>

#include "fuzz/host/check.h"
#include "host/engine/value_blocks_core.h"
#include "host/functions/movie_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char text[512];
    const size_t length = readBlockText(data, size, text, sizeof text);
    MovieRequest request;
    memset(&request, 0x3C, sizeof request);
    MovieRequest before = request;
    const bool accepted = parseMovieRequest(text, &request);
    if (length < kMovieRequestHeader || length - kMovieRequestHeader >= kMoviePathCapacity) {
        FUZZ_REQUIRE(!accepted);
        FUZZ_REQUIRE(memcmp(&request, &before, sizeof request) == 0);
        return 0;
    }
    FUZZ_REQUIRE(accepted);
    FUZZ_REQUIRE(request.x == movieField(text) && request.y == movieField(text + 5));
    FUZZ_REQUIRE(request.width == movieField(text + 10) && request.height == movieField(text + 15));
    const size_t pathLength = length - kMovieRequestHeader;
    FUZZ_REQUIRE(strlen(request.path) == pathLength &&
                 memcmp(request.path, text + kMovieRequestHeader, pathLength) == 0);
    for (size_t i = pathLength; i < kMoviePathCapacity; ++i) FUZZ_REQUIRE(request.path[i] == 0);

    before = request;
    applyDefaultRect(&request, 800, 600);
    if (before.width >= 1 && before.height >= 1) FUZZ_REQUIRE(memcmp(&request, &before, sizeof request) == 0);
    else FUZZ_REQUIRE(request.x == 0 && request.y == 0 && request.width == 800 && request.height == 600);
    return 0;
}
