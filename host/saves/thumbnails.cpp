// The picture beside every slot save, cut from the engine's screen snapshot.
#include <cstdlib>

#include "host/engine/oxm_api.h"
#include "host/engine/save_path.h"
#include "host/saves/saves.h"

int32_t writeThumbnail(int32_t engineFlag, const char *name) {
    int32_t parameters[4] = {-16, 0, 0, 0};
    int32_t unread = 0;
    HLOCAL snapshot = engine.getScreenSnapshot(parameters, &unread, engineFlag);
    if (!snapshot) return -1;
    int32_t result = -1;
    auto *pixels = static_cast<uint8_t *>(malloc(kThumbnailPixelBytes));
    const auto *image = static_cast<const uint8_t *>(LocalLock(snapshot));
    // A snapshot smaller than a whole screen is not read.
    if (pixels && image && sampleThumbnail(image, LocalSize(snapshot), pixels)) {
        uint8_t header[kBitmapHeaderSize];
        makeThumbnailHeader(image, header);
        const ByteSpan parts[] = {{header, sizeof header}, {pixels, kThumbnailPixelBytes}};
        if (writeFileReplacing(savePath(name).text, parts, 2)) result = 0;
    }
    if (image) LocalUnlock(snapshot);
    free(pixels);
    LocalFree(snapshot);
    return result;
}
