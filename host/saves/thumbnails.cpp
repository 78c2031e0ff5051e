// The picture beside every slot save, cut from the engine's screen snapshot.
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
    const OwnedMemory pixels(kThumbnailPixelBytes);
    const LockedBlock image(snapshot.block);
    // A snapshot smaller than a whole screen is not read.
    if (pixels.bytes && image.bytes && sampleThumbnail(image.bytes, LocalSize(snapshot.block), pixels.bytes)) {
        uint8_t header[kBitmapHeaderSize];
        makeThumbnailHeader(image.bytes, header);
        const ByteSpan parts[] = {{header, sizeof header}, {pixels.bytes, kThumbnailPixelBytes}};
        if (writeSaveFile(name, parts, 2)) result = 0;
    }
    return result;
}
