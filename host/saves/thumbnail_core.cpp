#include "host/saves/thumbnail_core.h"

#include <cstdio>
#include <cstring>

#include "host/engine/value_blocks_core.h"

bool sampleThumbnail(const uint8_t *snapshot, size_t size, uint8_t pixels[kThumbnailPixelBytes]) {
    if (!snapshot || size < kSnapshotSize) return false;
    for (int32_t r = 0; r < kThumbnailHeight; ++r) {
        // Rows are stored bottom first: a cell's top row is the last of its stored rows.
        const size_t topOfCell = size_t(kThumbnailCell * r + kThumbnailCell - 1);
        const uint8_t *row = snapshot + kBitmapHeaderSize + topOfCell * kSnapshotRowBytes;
        uint8_t *out = pixels + size_t(r) * kThumbnailRowBytes;
        for (int32_t c = 0; c < kThumbnailWidth; ++c) memcpy(out + 3 * c, row + 3 * size_t(kThumbnailCell) * c, 3);
    }
    return true;
}

void makeThumbnailHeader(const uint8_t snapshot[kBitmapHeaderSize], uint8_t header[kBitmapHeaderSize]) {
    memcpy(header, snapshot, kBitmapHeaderSize);
    storeU32(header + 18, uint32_t(kThumbnailWidth));
    storeU32(header + 22, uint32_t(kThumbnailHeight));
}

void thumbnailFileName(int32_t number, char out[kThumbnailNameCapacity]) {
    // snprintf cuts to the capacity: 12 characters and the NUL.
    snprintf(out, kThumbnailNameCapacity, "VESK%04d.BMP", int(number));
}
