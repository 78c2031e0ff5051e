/*
 * Cuts code page 932 text to a buffer's size by walking it from the start, because a trail byte
 * can have a lead byte's value.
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
        // With limit 3, two double-byte characters end at 2, since 2 + 2 exceeds 3.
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
    // Comparing this way round avoids overflowing index + 2.
    return index <= std::numeric_limits<int32_t>::max() - 2;
}
