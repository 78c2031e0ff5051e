// The thumbnail's sampling, header and file name.
#include "host/saves/thumbnail_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/engine/value_blocks_core.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A snapshot whose screen pixel (x, y), counted from the top-left, is given by paint.
template <class Paint> Bytes snapshot(Paint paint) {
    Bytes image(kSnapshotSize, 0);
    // Neighbouring header bytes all differ, so a byte copied to the wrong place shows up when
    // headers are compared.
    for (size_t i = 0; i < kBitmapHeaderSize; ++i) image[i] = uint8_t(0xA0 + i);
    for (int32_t y = 0; y < kScreenHeight; ++y) {
        // Rows are stored bottom first: screen row 0 goes into the last stored row, and screen row
        // kScreenHeight - 1 directly follows the header.
        uint8_t *row = image.data() + kBitmapHeaderSize + size_t(kScreenHeight - 1 - y) * kSnapshotRowBytes;
        for (int32_t x = 0; x < kScreenWidth; ++x) paint(x, y, row + 3 * x);
    }
    return image;
}

TEST(Thumbnail, RedCellCornersGiveAnAllRedPicture) {
    const Bytes image = snapshot([](int32_t x, int32_t y, uint8_t *bgr) {
        // Just one pixel in each 8 by 8 cell is red, the top-left one. Averaging the cell, or
        // sampling one pixel off, would give something darker than 0xFF.
        const bool corner = x % 8 == 0 && y % 8 == 0;
        bgr[0] = 0;
        bgr[1] = 0;
        bgr[2] = corner ? 0xFF : 0;
    });
    uint8_t pixels[kThumbnailPixelBytes];
    ASSERT_TRUE(sampleThumbnail(image.data(), image.size(), pixels));
    for (size_t i = 0; i < kThumbnailPixelBytes; i += 3) {
        ASSERT_EQ(pixels[i], 0) << i;
        ASSERT_EQ(pixels[i + 1], 0) << i;
        ASSERT_EQ(pixels[i + 2], 0xFF) << i;
    }
}

TEST(Thumbnail, PixelXYIsScreenPixel8X8Y) {
    // Every screen pixel carries its own coordinates.
    const Bytes image = snapshot([](int32_t x, int32_t y, uint8_t *bgr) {
        // x needs two bytes because it passes 255, while y keeps only its low byte and is
        // therefore compared modulo 256.
        bgr[0] = uint8_t(x);
        bgr[1] = uint8_t(x >> 8);
        bgr[2] = uint8_t(y);
    });
    uint8_t pixels[kThumbnailPixelBytes];
    ASSERT_TRUE(sampleThumbnail(image.data(), image.size(), pixels));
    for (int32_t y = 0; y < kThumbnailHeight; ++y) {
        // Stored bottom row first, like the snapshot.
        const uint8_t *row = pixels + size_t(kThumbnailHeight - 1 - y) * kThumbnailRowBytes;
        for (int32_t x = 0; x < kThumbnailWidth; ++x) {
            // Thumbnail column 50 should show screen column 400, painted as 0x90 and 0x01, and
            // 0x90 | 0x01 << 8 is 400 again.
            const int32_t sx = row[3 * x] | row[3 * x + 1] << 8, sy = row[3 * x + 2];
            ASSERT_EQ(sx, 8 * x) << x << "," << y;
            ASSERT_EQ(sy, uint8_t(8 * y)) << x << "," << y;
        }
    }
    // Stored row r comes from snapshot row 7 + 8r.
    EXPECT_EQ(pixels[0 * kThumbnailRowBytes + 2], uint8_t(kScreenHeight - 1 - 7));
    // The last stored row comes from snapshot row 7 + 592 = 599, the top line of a 600-line
    // screen. Starting at row 0 instead of 7 would pick the bottom line of each cell.
    EXPECT_EQ(pixels[74 * kThumbnailRowBytes + 2], uint8_t(kScreenHeight - 1 - (7 + 8 * 74)));
}

TEST(Thumbnail, ShortSnapshotsAreRefusedUnread) {
    // Exactly sized heap blocks: a read past the end would stop the sanitizer.
    for (size_t size : {size_t(0), size_t(54), kSnapshotSize - 1}) {
        std::unique_ptr<uint8_t[]> block(new uint8_t[size + 1]);
        uint8_t pixels[kThumbnailPixelBytes];
        EXPECT_FALSE(sampleThumbnail(block.get(), size, pixels)) << size;
    }
    uint8_t pixels[kThumbnailPixelBytes];
    // A null snapshot is refused even when the size given with it is right.
    EXPECT_FALSE(sampleThumbnail(nullptr, kSnapshotSize, pixels));
    // The parentheses set every byte to zero, header included, and the snapshot is still accepted:
    // sampling asks for the size and not for a valid header.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[kSnapshotSize]());
    EXPECT_TRUE(sampleThumbnail(exact.get(), kSnapshotSize, pixels));
}

TEST(Thumbnail, HeaderSaysHundredBySeventyFiveAndKeepsTheRest) {
    Bytes image = snapshot([](int32_t, int32_t, uint8_t *) {});
    storeU32(image.data() + 2, uint32_t(kSnapshotSize)); // file size as the engine wrote it
    // In a Windows bitmap the width is the four bytes at offset 18 and the height the four at 22.
    storeU32(image.data() + 18, 800);
    storeU32(image.data() + 22, 600);
    uint8_t header[kBitmapHeaderSize];
    makeThumbnailHeader(image.data(), header);
    EXPECT_EQ(int32_t(loadU32(header + 18)), 100);
    EXPECT_EQ(int32_t(loadU32(header + 22)), 75);
    for (size_t i = 0; i < kBitmapHeaderSize; ++i) {
        // Only those eight bytes, 18 to 25, may differ from the snapshot's header.
        if (i >= 18 && i < 26) continue;
        EXPECT_EQ(header[i], image[i]) << i;
    }
    EXPECT_EQ(loadU32(header + 2), uint32_t(kSnapshotSize)) << "file size kept as delivered";
    // 100 pixels of three bytes make a row of 300, already a multiple of four, so the rows need no
    // padding and 75 of them take 22500 bytes.
    EXPECT_EQ(kThumbnailFileSize, 54u + 22500u);
}

TEST(Thumbnail, FileNamesAreCutToTwelveCharacters) {
    struct Case {
        int32_t number;
        const char *name;
    };
    // The cut falls on the whole name, extension included: 12345 would give 13 characters and
    // loses its P, and INT32_MIN keeps only its sign and first seven digits. The sign counts
    // towards the four padded places, so -1 becomes -001.
    const Case cases[] = {
        {3, "VESK0003.BMP"},     {42, "VESK0042.BMP"}, {1004, "VESK1004.BMP"},
        {12345, "VESK12345.BM"}, {-1, "VESK-001.BMP"}, {INT32_MIN, "VESK-2147483"},
    };
    for (const Case &c : cases) {
        char name[kThumbnailNameCapacity];
        thumbnailFileName(c.number, name);
        EXPECT_STREQ(name, c.name) << c.number;
    }
}

} // namespace
