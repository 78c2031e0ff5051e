// The movie request text: fixed-width number fields read without validation, the path copied
// whole or refused, and the default rectangle.
#include "host/functions/movie_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct FieldCase {
    const char *four;
    int32_t value;
};

// Each character counts as its code minus 48, weighted 1000, 100, 10 and 1, and nothing is
// rejected or clamped. "-001" is therefore no minus one: (45 - 48) * 1000 + 0 + 0 + 1 = -2999.
TEST(MovieField, ReadsFourCharactersWithoutValidation) {
    const FieldCase cases[] = {
        {"0000", 0},
        {"0100", 100},
        {"0640", 640},
        {"9999", 9999},
        {"  12", -16 * 1000 - 16 * 100 + 10 + 2}, // blanks count as 32 - 48
        {"12  ", 1000 + 200 - 160 - 16},
        {"-001", -3 * 1000 + 1}, // '-' is 45
        {"-640", -3 * 1000 + 640},
        {"abcd", 49 * 1000 + 50 * 100 + 51 * 10 + 52},
        {"\xFF\xFF\xFF\xFF", -49 * 1111}, // high bytes are signed: 0xFF is -1
        {"\x83\x5D\x83\x94", (-125 - 48) * 1000 + 45 * 100 + (-125 - 48) * 10 + (-108 - 48)},
    };
    for (const FieldCase &c : cases) EXPECT_EQ(movieField(c.four), c.value) << '"' << c.four << '"';
}

// Every byte starts as 0x5A, so a field the parser skips, or a path tail it fails to clear, shows
// up in the comparisons. The path has no terminator in this state and must not be read as a string
// before it is set.
MovieRequest filled() {
    MovieRequest request;
    memset(&request, 0x5A, sizeof request);
    return request;
}

struct ParseCase {
    const char *text;
    int32_t x, y, width, height;
    const char *path;
};

// The numbers start at offsets 0, 5, 10 and 15 and the path at 20; the characters at 4, 9, 14 and
// 19 are skipped. Odd fields still make an accepted request: "  12" becomes -16000 - 1600 + 10 + 2
// = -17588.
TEST(ParseMovieRequest, AcceptedRequests) {
    const ParseCase cases[] = {
        {"0100,0050,0640,0480,MOVIE\\OP.AVI", 100, 50, 640, 480, "MOVIE\\OP.AVI"},
        // Separators are not read.
        {"0100x0050y0640z0480_OP.AVI", 100, 50, 640, 480, "OP.AVI"},
        {"0000,0000,0000,0000,OP.AVI", 0, 0, 0, 0, "OP.AVI"},
        {"  12,0050,-001,0480,a", -17588, 50, -2999, 480, "a"},
        // Exactly the number fields: an empty path, which no player can open.
        {"0001,0002,0003,0004,", 1, 2, 3, 4, ""},
        // Shift-JIS paths travel as their bytes.
        {"0000,0000,0320,0240,\x93\xae\x89\xe6.avi", 0, 0, 320, 240, "\x93\xae\x89\xe6.avi"},
        // Blanks in the path are kept.
        {"0000,0000,0320,0240, a b ", 0, 0, 320, 240, " a b "},
    };
    for (const ParseCase &c : cases) {
        MovieRequest request = filled();
        ASSERT_TRUE(parseMovieRequest(c.text, &request)) << c.text;
        EXPECT_EQ(request.x, c.x) << c.text;
        EXPECT_EQ(request.y, c.y) << c.text;
        EXPECT_EQ(request.width, c.width) << c.text;
        EXPECT_EQ(request.height, c.height) << c.text;
        EXPECT_STREQ(request.path, c.path) << c.text;
        // The rest of the path field is zero, nothing of an earlier request is left.
        for (size_t i = strlen(c.path); i < kMoviePathCapacity; ++i)
            ASSERT_EQ(request.path[i], 0) << c.text << " at " << i;
    }
}

// The shortest accepted text has 20 characters, the last separator included. "0100,0050,0640,0480"
// has 19 and is refused although all four numbers are complete.
TEST(ParseMovieRequest, ShortRequestsAreRefusedAndChangeNothing) {
    const char *cases[] = {"", "0100", "0100,0050,0640,0480", "0100,0050,0640,048"};
    for (const char *text : cases) {
        MovieRequest request = filled();
        const MovieRequest before = request;
        EXPECT_FALSE(parseMovieRequest(text, &request)) << '"' << text << '"';
        // Comparing the whole structure also catches a parser that stores the numbers first and
        // only then finds the text too short.
        EXPECT_EQ(memcmp(&request, &before, sizeof request), 0) << '"' << text << '"';
    }
    MovieRequest request = filled();
    const MovieRequest before = request;
    // A null text is refused like a short one, and the stored request stays as it was.
    EXPECT_FALSE(parseMovieRequest(nullptr, &request));
    EXPECT_EQ(memcmp(&request, &before, sizeof request), 0);
}

// The limit is 259 characters, which leaves one byte for the terminator: 259 passes, 260 is
// refused. A cut path could name a different file, so a refusal must leave the request untouched.
TEST(ParseMovieRequest, PathsThatDoNotFitAreRefusedNotCut) {
    const std::string header = "0100,0050,0640,0480,";
    struct {
        size_t pathLength;
        bool accepted;
    } cases[] = {{258, true}, {259, true}, {260, false}, {261, false}, {491, false}, {2000, false}};
    for (const auto &c : cases) {
        // A path whose first 259 characters name another file than the whole.
        std::string path(c.pathLength - 4, 'p');
        // The extension supplies the 4 characters held back above, so the path has exactly
        // pathLength characters.
        path += ".AVI";
        MovieRequest request = filled();
        const MovieRequest before = request;
        EXPECT_EQ(parseMovieRequest((header + path).c_str(), &request), c.accepted) << c.pathLength;
        if (c.accepted) {
            EXPECT_EQ(std::string(request.path), path);
            // With 259 characters this last byte is the terminator itself; with 258 it belongs to
            // the cleared tail.
            EXPECT_EQ(request.path[kMoviePathCapacity - 1], 0);
        } else {
            EXPECT_EQ(memcmp(&request, &before, sizeof request), 0) << c.pathLength;
        }
    }
}

TEST(ParseMovieRequest, AnAcceptedRequestReplacesTheWholeStoredOne) {
    MovieRequest request = filled();
    // The longest path comes first, so the short one after it has the most old characters to
    // clear.
    ASSERT_TRUE(parseMovieRequest(("0001,0002,0003,0004," + std::string(259, 'L')).c_str(), &request));
    ASSERT_TRUE(parseMovieRequest("0005,0006,0007,0008,S.AVI", &request));
    EXPECT_EQ(request.x, 5);
    EXPECT_EQ(request.height, 8);
    EXPECT_STREQ(request.path, "S.AVI");
    // "S.AVI" takes indexes 0 to 4; from 5 on, any 'L' left over would fail.
    for (size_t i = 5; i < kMoviePathCapacity; ++i) ASSERT_EQ(request.path[i], 0) << i;
    // A refused one keeps it.
    ASSERT_FALSE(parseMovieRequest("0009,0009,0009", &request));
    EXPECT_EQ(request.x, 5);
    EXPECT_STREQ(request.path, "S.AVI");
}

struct RectCase {
    int32_t x, y, width, height;
    int32_t wantX, wantY, wantWidth, wantHeight;
};

// One size below 1 is enough to replace all four values, the place included: 100, 50, 0, 480
// becomes 0, 0, 806, 645, and the valid height of 480 is dropped as well. A size of 1 is still
// taken as asked.
TEST(ApplyDefaultRect, SizesBelowOneTakeTheWholeClientArea) {
    // Neither number occurs as a size in the table's inputs, so a value taken from the wrong
    // source cannot pass unnoticed.
    const int32_t clientWidth = 806, clientHeight = 645;
    const RectCase cases[] = {
        {100, 50, 640, 480, 100, 50, 640, 480},
        {100, 50, 1, 1, 100, 50, 1, 1},
        {100, 50, 0, 480, 0, 0, clientWidth, clientHeight},
        {100, 50, 640, 0, 0, 0, clientWidth, clientHeight},
        {100, 50, 0, 0, 0, 0, clientWidth, clientHeight},
        {-17588, 50, -2999, 480, 0, 0, clientWidth, clientHeight},
        {7, 8, 640, -1, 0, 0, clientWidth, clientHeight},
        // Negative places with real sizes stay as asked.
        {-20, -30, 640, 480, -20, -30, 640, 480},
    };
    for (const RectCase &c : cases) {
        MovieRequest request = filled();
        request.x = c.x;
        request.y = c.y;
        request.width = c.width;
        request.height = c.height;
        // This gives the path the terminator that filled() leaves out, and a known text to show
        // that only the rectangle changes.
        strcpy(request.path, "kept.avi");
        applyDefaultRect(&request, clientWidth, clientHeight);
        EXPECT_EQ(request.x, c.wantX);
        EXPECT_EQ(request.y, c.wantY);
        EXPECT_EQ(request.width, c.wantWidth);
        EXPECT_EQ(request.height, c.wantHeight);
        EXPECT_STREQ(request.path, "kept.avi");
    }
}

} // namespace
