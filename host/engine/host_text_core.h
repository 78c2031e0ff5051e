// Code page 932 without the system's tables, for a Windows on which it is not installed (an XP
// without East Asian support): what can be converted by rule is, and the rest becomes "?".
#pragma once
#include <cstddef>
#include <cstdint>

// text (code page 932) as UTF-16 into out, cap units (at least 1), NUL-terminated, the rest of a
// longer text left off: ASCII and half-width katakana as code page 932 maps them, every other
// character (a double-byte one, or a lead byte without its trail) as one "?".
void widenWithoutTables(const char *text, uint16_t *out, size_t cap);

// typed (UTF-16, NUL-terminated) as code page 932 into out, cap bytes, NUL-terminated: ASCII and
// half-width katakana as code page 932 maps them, a Latin-1 letter with a mark as the letter
// without it ("é" becomes "e"), every other unit as "?". False, and out empty, when it does
// not fit.
bool narrowWithoutTables(const uint16_t *typed, char *out, size_t cap);
