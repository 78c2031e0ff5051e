// What the script draws: in the snapshot, on the display window, and the input it waits for.
#include "tests/win32/standin/engine_fixture.h"

#include <cstring>

#include "tests/harness/trace.h"

namespace {

// The byte order is that of a 24-bit BMP, so at() can fill a Pixel from three bytes in a row.
// Scripts give red first: "fill 255 0 0" is expected back as Pixel{0, 0, 255}.
struct Pixel {
    uint8_t b, g, r;
    bool operator==(const Pixel &o) const { return b == o.b && g == o.g && r == o.r; }
};

class Display : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(initialize(), nullptr);
    }
    // Takes the picture as a BMP and copies its bytes out before freeing the block, which is the
    // caller's to free. A null block gives an empty result. at() and le32() index without a range
    // check, so a test has to assert the size before it looks at pixels.
    Bytes snapshot() {
        int32_t record[4] = {-16, 0, 0, 0};
        int32_t output = 0;
        HLOCAL block = oxm.getScreenSnapshot(record, &output, 0);
        if (!block) return {};
        // 54 header bytes and 800 * 600 pixels of 3 bytes: 54 + 1440000.
        EXPECT_EQ(output, 1440054);
        EXPECT_EQ(LocalFlags(block) & LMEM_LOCKCOUNT, 0u);
        Bytes bytes = blockBytes(block);
        LocalFree(block);
        return bytes;
    }
    // Screen pixel (x, y) counted from the top-left corner.
    static Pixel at(const Bytes &bmp, int x, int y) {
        // Rows are stored bottom first, 2400 bytes each: 800 * 3 is already a multiple of 4, so
        // there is no padding. Pixel (0, 0) is at 54 + 599 * 2400 = 1437654, pixel (799, 599) at
        // 54 + 2397 = 2451.
        size_t offset = 54 + size_t(599 - y) * 2400 + size_t(x) * 3;
        return {bmp[offset], bmp[offset + 1], bmp[offset + 2]};
    }
};

// The top byte needs the cast because bytes promote to int, and 128 or more shifted by 24 does not
// fit a signed int. The bytes 36 F9 15 00 give 0x0015F936, which is 1440054.
uint32_t le32(const Bytes &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(Display, SnapshotIsABottomUpBmpOfThePicture) {
    Bytes before = snapshot();
    ASSERT_EQ(before.size(), 1440054u);
    EXPECT_EQ(at(before, 400, 300), (Pixel{0, 0, 0})) << "the display starts black";

    // The two small rectangles touch opposite corners of the screen. The rest have zero width or
    // coordinates at the ends of the int32 range, where x + width can overflow; the sampled pixels
    // must come out as if they had not been there.
    runScript("fill 255 0 0\nrect 0 0 8 8 0 255 0\nrect 792 592 8 8 0 0 255\nrect 100 100 0 5 9 9 9\n"
              "rect 2147483647 2147483647 2147483647 2147483647 9 9 9\nrect -2147483648 0 5 5 9 9 9\n"
              "text -2147483648 2147483647 -2147483648 9 9 9 \"x\"\n");
    Bytes bmp = snapshot();
    ASSERT_EQ(bmp.size(), 1440054u);
    static const struct {
        size_t offset;
        int width; // 2 or 4 bytes
        uint32_t value;
    } header[] = {
        {0, 2, 0x4D42}, {2, 4, 1440054}, {6, 4, 0},   {10, 4, 54}, {14, 4, 40},      {18, 4, 800},
        {22, 4, 600},   {26, 2, 1},      {28, 2, 24}, {30, 4, 0},  {34, 4, 1440000},
    };
    for (const auto &field : header) {
        // Two-byte fields are read apart because four bytes at offset 26 would take in the field
        // at 28 too and give 0x00180001 instead of 1.
        uint32_t value =
            field.width == 2 ? uint32_t(bmp[field.offset] | bmp[field.offset + 1] << 8) : le32(bmp, field.offset);
        EXPECT_EQ(value, field.value) << "header offset " << field.offset;
    }
    EXPECT_EQ(at(bmp, 0, 0), (Pixel{0, 255, 0}));
    // Eight pixels from 0 end at 7, so (7, 7) is the last green one and (8, 8) shows the red fill
    // again.
    EXPECT_EQ(at(bmp, 7, 7), (Pixel{0, 255, 0}));
    EXPECT_EQ(at(bmp, 8, 8), (Pixel{0, 0, 255}));
    EXPECT_EQ(at(bmp, 799, 599), (Pixel{255, 0, 0}));
    EXPECT_EQ(at(bmp, 400, 300), (Pixel{0, 0, 255}));
    // The first stored row is the bottom of the screen.
    EXPECT_EQ((Pixel{bmp[54 + 2397], bmp[54 + 2398], bmp[54 + 2399]}), (Pixel{255, 0, 0}));
    // snapshot() ran twice, but runScript() deleted the trace in between, so one line is left to
    // count.
    EXPECT_EQ(traceCount(trace(), "OXM_GetScreenSnapshot -16 0 0 0 0 -> 1440054"), 1u);
}

TEST_F(Display, TheWindowShowsThePictureAlsoWhenSentAPaint) {
    runScript("fill 0 0 255\nrect 0 0 8 8 0 255 0\n");
    pumpFor(100);
    UpdateWindow(display);
    HDC dc = GetDC(display);
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 400, 300), RGB(0, 0, 255));
    // Cover it, then ask for a repaint the way the host does after a display change.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all = {0, 0, 800, 600};
    FillRect(dc, &all, white);
    DeleteObject(white);
    // Proves that the white really covered the picture; otherwise the blue found after the paint
    // message would say nothing.
    EXPECT_EQ(GetPixel(dc, 400, 300), RGB(255, 255, 255));
    // Nothing invalidates the window first. A handler that drew only through BeginPaint, whose DC
    // is clipped to the update region, would leave the white in place.
    SendMessageA(display, WM_PAINT, 0, 0);
    EXPECT_EQ(GetPixel(dc, 400, 300), RGB(0, 0, 255));
    ReleaseDC(display, dc);
    EXPECT_EQ(traceCount(trace(), "window WM_PAINT 0x00000000 0x00000000"), 1u);
}

TEST_F(Display, ForwardedMessagesAreTraced) {
    SendMessageA(display, WM_SETFOCUS, 0, 0);
    SendMessageA(display, WM_KILLFOCUS, 0, 0);
    // The high word of the first value is 120, one wheel notch; the second packs y = 100 and x =
    // 50. SendMessageA returns after the window has handled the message, so the trace can be read
    // without waiting.
    SendMessageA(display, WM_MOUSEWHEEL, 0x00780000, 0x00640032);
    static const TraceEntry expected[] = {
        {"window WM_SETFOCUS 0x00000000 0x00000000"},
        {"window WM_KILLFOCUS 0x00000000 0x00000000"},
        {"window WM_MOUSEWHEEL 0x00780000 0x00640032"},
    };
    CHECK_TRACE(traceWhere(trace(), "window"), expected);
}

TEST_F(Display, JapaneseTextDrawsInsideItsPlace) {
    runScript(
        "fill 0 0 0\ntext 100 100 32 255 255 255 \"日本語の表示\"\nset v3 \"テキスト\"\ntext 100 300 24 0 255 0 v3\n");
    Bytes bmp = snapshot();
    ASSERT_EQ(bmp.size(), 1440054u);
    int white = 0, green = 0, elsewhere = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            Pixel p = at(bmp, x, y);
            if (p == Pixel{0, 0, 0}) continue;
            bool inFirst = x >= 100 && x < 400 && y >= 100 && y < 140;
            bool inSecond = x >= 100 && x < 300 && y >= 300 && y < 330;
            // Only the exact text colour counts. A blended edge pixel, as smoothed text would
            // have, lands in elsewhere and fails the test, even inside the rectangle.
            if (inFirst && p == Pixel{255, 255, 255}) ++white;
            else if (inSecond && p == Pixel{0, 255, 0}) ++green;
            else ++elsewhere;
        }
    }
    EXPECT_GT(white, 200);
    EXPECT_GT(green, 100);
    EXPECT_EQ(elsewhere, 0);
}

// A 24-bit BMP of 3 x 2 pixels, rows padded to 12 bytes, bottom row first.
std::string smallBmp() {
    const uint8_t bottom[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};        // red, green, blue
    const uint8_t top[12] = {255, 255, 255, 0, 255, 255, 128, 128, 128, 0, 0, 0}; // white, yellow, grey
    Bytes file(54, 0);
    // Writes the value low byte first, as BMP headers need: put(2, 78, 4) stores 4E 00 00 00.
    // Fields that are not put stay zero, among them the compression at offset 30, where 0 means
    // uncompressed.
    auto put = [&](size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    put(0, 0x4D42, 2);
    put(2, 54 + 24, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 3, 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, 24, 4);
    file.insert(file.end(), bottom, bottom + 12);
    file.insert(file.end(), top, top + 12);
    return std::string(file.begin(), file.end());
}

TEST_F(Display, BmpPicturesAreDrawnAtTheirPlace) {
    ASSERT_TRUE(writeFileBytes(folder + "\\P.BMP", smallBmp()));
    // The second picture does not exist. That must cost one failure line and no more: the script
    // has to go on to its last command.
    std::vector<std::string> lines = runScript("image 10 20 \"P.BMP\"\nimage 0 0 \"NONE.BMP\"\ntrace after\n");
    EXPECT_EQ(traceCount(lines, "image \"NONE.BMP\" failed"), 1u);
    EXPECT_EQ(traceCount(lines, "trace after"), 1u);
    Bytes bmp = snapshot();
    ASSERT_EQ(bmp.size(), 1440054u);
    // The picture's top row belongs at y = 20 and its bottom row at y = 21, so a reader that
    // forgot the bottom-up order would swap them. The last three cases are neighbours just outside
    // the 3 x 2 pixels, which must stay black.
    static const struct {
        int x, y;
        Pixel colour;
    } cases[] = {
        {10, 21, {0, 0, 255}},     {11, 21, {0, 255, 0}},   {12, 21, {255, 0, 0}},
        {10, 20, {255, 255, 255}}, {11, 20, {0, 255, 255}}, {12, 20, {128, 128, 128}},
        {13, 20, {0, 0, 0}},       {10, 22, {0, 0, 0}},     {9, 20, {0, 0, 0}},
    };
    for (const auto &c : cases) EXPECT_EQ(at(bmp, c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(Display, ClicksAndKeysOnTheDisplayReleaseTheWaits) {
    startScript("waitclick\ntrace clicked\nwaitkey -> v0\ntrace key v0\nwait 200\nwaitclick\ntrace early click\n");
    waitTrace("script start *");
    // Gives a waitclick that does not really wait the time to run on, so that the zero count below
    // means something. The same is done for waitkey further down.
    pumpFor(100);
    EXPECT_EQ(traceCount(trace(), "trace clicked"), 0u);
    PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    waitTrace("trace clicked");
    pumpFor(100);
    EXPECT_EQ(traceCount(trace(), "trace key *"), 0u);
    PostMessageA(display, WM_KEYDOWN, VK_RETURN, 1);
    waitTrace("trace key 13");
    // A click that comes before the script waits for it counts.
    PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    std::vector<std::string> lines = waitScriptEnd();
    static const TraceEntry expected[] = {
        {"window WM_LBUTTONDOWN 0x00000001 0x00050005"},
        {"trace clicked"},
        {"window WM_KEYDOWN 0x0000000D 0x00000001"},
        {"trace key 13"},
        {"window WM_LBUTTONDOWN 0x00000001 0x00000000"},
        {"trace early click"},
        {"script end"},
    };
    CHECK_TRACE(traceFrom(lines, "window *"), expected);
}

TEST_F(Display, KeysThatTheMainWindowTakesReachTheScriptToo) {
    startScript("waitkey -> v0\ntrace key v0\n");
    waitTrace("script start *");
    // The test's own window procedure treats only WM_APP specially, so the traced line and the
    // released waitkey both depend on the engine watching the main window. 'A' is 65, traced as
    // 0x41.
    PostMessageA(mainWindow, WM_KEYDOWN, 'A', 0x001E0001);
    std::vector<std::string> lines = waitScriptEnd();
    static const TraceEntry expected[] = {
        {"main WM_KEYDOWN 0x00000041 0x001E0001"},
        {"trace key 65"},
        {"script end"},
    };
    CHECK_TRACE(traceFrom(lines, "main *"), expected);
}

} // namespace
