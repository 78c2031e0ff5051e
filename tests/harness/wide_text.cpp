/*
 * Converts text between UTF-16 and code page 932, with one call that measures and a second that
 * fills, and checks the ANSI code page against an environment variable.
 */
#include "tests/harness/wide_text.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

std::string cp932Of(const std::wstring &text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(932, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    // The explicit length leaves the terminator out of the size; a failed measurement gives an
    // empty string.
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(932, 0, text.c_str(), int(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::wstring wideOf(const std::string &cp932) {
    if (cp932.empty()) return {};
    const int size = MultiByteToWideChar(932, 0, cp932.c_str(), int(cp932.size()), nullptr, 0);
    std::wstring text(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(932, 0, cp932.c_str(), int(cp932.size()), &text[0], size);
    return text;
}

bool codePageAsAsked(unsigned *actual) {
    *actual = GetACP();
    const char *asked = getenv("VESK_EXPECT_ACP");
    // An unset or empty variable accepts every code page.
    return !asked || !*asked || strtoul(asked, nullptr, 10) == *actual;
}
