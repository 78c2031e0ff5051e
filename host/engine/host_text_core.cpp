/*
 * Converts by arithmetic and one small table, with no system calls. Widening reads one or two
 * bytes for each unit it writes, and narrowing writes one byte for each unit it reads.
 */
#include "host/engine/host_text_core.h"

namespace {
constexpr uint16_t kHalfWidthFirst = 0xFF61; // code page 932's 0xA1
constexpr unsigned char kKanaFirst = 0xA1, kKanaLast = 0xDF;

// The two ranges leave out 0xA1 to 0xDF, the single-byte katakana.
bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// U+00C0 to U+00FF without their marks; "?" where no ASCII letter is the base.
constexpr char kLatin1Bases[] = "AAAAAA?CEEEEIIIIDNOOOOO?OUUUUY??aaaaaa?ceeeeiiiidnooooo?ouuuuy?y";
static_assert(sizeof kLatin1Bases == 0x40 + 1);
} // namespace

void widenWithoutTables(const char *text, uint16_t *out, size_t cap) {
    if (cap == 0) return;
    size_t units = 0;
    for (size_t i = 0; text[i] && units + 1 < cap; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out[units++] = b;
        } else if (b >= kKanaFirst && b <= kKanaLast) {
            // Both ranges run in the same order, so an offset is enough: 0xB1 is 0x10 past 0xA1
            // and becomes 0xFF71.
            out[units++] = uint16_t(kHalfWidthFirst + (b - kKanaFirst));
        } else {
            // A double-byte character takes its trail byte with it.
            if (isLeadByte(b) && text[i + 1]) ++i;
            out[units++] = '?';
        }
    }
    out[units] = 0;
}

bool narrowWithoutTables(const uint16_t *typed, char *out, size_t cap) {
    if (cap == 0) return false;
    size_t bytes = 0;
    for (size_t i = 0; typed[i]; ++i) {
        // One byte is kept for the NUL; a text that does not fit is refused whole, not cut.
        if (bytes + 1 >= cap) {
            out[0] = 0;
            return false;
        }
        const uint16_t u = typed[i];
        // Stays "?" unless a rule below applies. For "é", 0xE9 - 0xC0 is 41, where the table has
        // "e".
        char b = '?';
        if (u < 0x80) b = char(u);
        else if (u >= kHalfWidthFirst && u <= kHalfWidthFirst + (kKanaLast - kKanaFirst))
            b = char(kKanaFirst + (u - kHalfWidthFirst));
        else if (u >= 0xC0 && u <= 0xFF) b = kLatin1Bases[u - 0xC0];
        out[bytes++] = b;
    }
    out[bytes] = 0;
    return true;
}
