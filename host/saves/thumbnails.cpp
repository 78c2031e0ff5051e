// The picture beside every slot save, cut from the engine's screen snapshot.
#include <cstdlib>

#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/scoped.h"
#include "host/saves/saves.h"

int32_t writeThumbnail(int32_t engineFlag, const char *name) {
    int32_t parameters[4] = {-16, 0, 0, 0};
    int32_t unread = 0;
    const OwnedBlock snapshot(engine.getScreenSnapshot(parameters, &unread, engineFlag));
    if (!snapshot.block) return -1;
    int32_t result = -1;
    auto *pixels = static_cast<uint8_t *>(malloc(kThumbnailPixelBytes));
    const LockedBlock image(snapshot.block);
    // A snapshot smaller than a whole screen is not read.
    if (pixels && image.bytes && sampleThumbnail(image.bytes, LocalSize(snapshot.block), pixels)) {
        uint8_t header[kBitmapHeaderSize];
        makeThumbnailHeader(image.bytes, header);
        const ByteSpan parts[] = {{header, sizeof header}, {pixels, kThumbnailPixelBytes}};
        if (writeSaveFile(name, parts, 2)) result = 0;
    }
    free(pixels);
    return result;
}
