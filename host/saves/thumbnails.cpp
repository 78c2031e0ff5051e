// The picture beside every slot save, cut from the engine's screen snapshot.
#include "host/engine/oxm_api.h"
#include "host/engine/save_failures.h"
#include "host/engine/scoped.h"
#include "host/saves/saves.h"

int32_t writeThumbnail(SaveOrigin origin, const char *name) {
    // The engine is given a copy: the record's address is not declared read-only.
    std::array<int32_t, 4> parameters = kSnapshotParameters;
    int32_t unread = 0;
    const OwnedBlock snapshot(engine.getScreenSnapshot(parameters.data(), &unread, int32_t(origin)));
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
