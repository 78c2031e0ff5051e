// The hero's name texts as the name entry keeps them. Pure: no windows.h.
#pragma once
#include <cstddef>
#include <cstdint>

// Lead bytes of the double-byte characters of code page 932 (Shift-JIS).
bool isCp932LeadByte(uint8_t byte);

// The length of the longest start of text[0, length) that has at most limit bytes and ends on
// a character boundary of code page 932, so that no double-byte character is split.
size_t cp932Prefix(const char *text, size_t length, size_t limit);

// Copies text into out (cap bytes, cap >= 1): whole when it fits cap - 1 bytes, otherwise cut
// to at most cap - 1 bytes at a character boundary. Always NUL-terminated.
void keepNameText(const char *text, char *out, size_t cap);

// Whether the three variables index, index + 1 and index + 2 can be named at all (the last
// must not pass the largest 32-bit index).
bool nameEntryIndexAccepted(int32_t index);

// A rectangle in screen coordinates, right and bottom exclusive.
struct ScreenBox {
    int32_t left, top, right, bottom;
};

// box moved, keeping its size, the least distance that puts it wholly inside area; a box wider
// or taller than area is put at area's left or top edge, where its caption and first fields are.
ScreenBox keepInsideArea(ScreenBox box, ScreenBox area);
