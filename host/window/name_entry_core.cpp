/*
 * Cuts a name to its buffer without splitting a double-byte character, checks an index and shifts
 * a rectangle into an area. Text goes from keepNameText through cp932Prefix to isCp932LeadByte.
 * The other functions stand apart, and no state is kept between calls.
 */
#include "host/window/name_entry_core.h"

#include <cstring>
#include <limits>

bool isCp932LeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

size_t cp932Prefix(const char *text, size_t length, size_t limit) {
    size_t end = 0;
    while (end < length) {
        const size_t step = isCp932LeadByte(static_cast<uint8_t>(text[end])) ? 2 : 1;
        // A character that would pass limit is left out whole: two double-byte characters with
        // limit 3 give 2.
        if (end + step > limit || end + step > length) break;
        end += step;
    }
    return end;
}

void keepNameText(const char *text, char *out, size_t cap) {
    const size_t length = strlen(text);
    const size_t kept = length < cap ? length : cp932Prefix(text, length, cap - 1);
    memcpy(out, text, kept);
    out[kept] = 0;
}

bool nameEntryIndexAccepted(int32_t index) {
    return index <= std::numeric_limits<int32_t>::max() - 2;
}

namespace {
// The start of a span of length size moved into [low, high), or to low when it cannot fit.
int32_t keepSpanInside(int32_t start, int32_t size, int32_t low, int32_t high) {
    // Added in 64 bits, since start + size can pass the int32 range.
    if (int64_t(start) + size > high) start = int32_t(int64_t(high) - size);
    // Tested last, so low wins for an oversized span: size 120 from 10 in [0, 100) gives -20, then
    // 0.
    if (start < low) start = low;
    return start;
}
} // namespace

ScreenBox keepInsideArea(ScreenBox box, ScreenBox area) {
    const int32_t width = box.right - box.left, height = box.bottom - box.top;
    const int32_t left = keepSpanInside(box.left, width, area.left, area.right);
    const int32_t top = keepSpanInside(box.top, height, area.top, area.bottom);
    return ScreenBox{left, top, left + width, top + height};
}
