// Thumbnails "VESK%04d.BMP": the engine's 800 x 600 screen snapshot (a bitmap file image, 54-byte
// header, rows of 2400 bytes, bottom row first) cut down to 100 x 75 by keeping the top-left
// pixel of every 8 x 8 cell. Pure: no windows.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/engine/game_facts.h"

inline constexpr size_t kBitmapHeaderSize = 54;
inline constexpr int32_t kThumbnailWidth = 100, kThumbnailHeight = 75;
inline constexpr size_t kSnapshotRowBytes = kScreenWidth * 3;
inline constexpr size_t kSnapshotSize = kBitmapHeaderSize + kScreenHeight * kSnapshotRowBytes;
inline constexpr size_t kThumbnailRowBytes = kThumbnailWidth * 3;
inline constexpr size_t kThumbnailPixelBytes = kThumbnailHeight * kThumbnailRowBytes; // 22500
inline constexpr size_t kThumbnailFileSize = kBitmapHeaderSize + kThumbnailPixelBytes;
// The side of the square cell of the screen that one thumbnail pixel stands for.
inline constexpr int32_t kThumbnailCell = kScreenWidth / kThumbnailWidth;
static_assert(kScreenWidth == kThumbnailCell * kThumbnailWidth && kScreenHeight == kThumbnailCell * kThumbnailHeight,
              "the thumbnail is the screen cut down by one whole cell size in both directions");

// Fills the 22500 pixel bytes: thumbnail row r (stored order) from snapshot row 7 + 8r, column c
// from snapshot column 8c. False, and nothing read, when the snapshot is shorter than a full
// 800 x 600 image.
bool sampleThumbnail(const uint8_t *snapshot, size_t size, uint8_t pixels[kThumbnailPixelBytes]);

// The snapshot's header with width 100 at offset 18 and height 75 at offset 22; every other byte
// as the engine delivered it.
void makeThumbnailHeader(const uint8_t snapshot[kBitmapHeaderSize], uint8_t header[kBitmapHeaderSize]);

// "VESK%04d.BMP" of the number, cut to its first 12 characters (a five-digit number loses the
// last letter).
inline constexpr size_t kThumbnailNameCapacity = 13;
void thumbnailFileName(int32_t number, char out[kThumbnailNameCapacity]);
