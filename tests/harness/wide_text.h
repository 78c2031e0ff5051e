// What the tests read off windows is Unicode; they compare it with the code page 932 texts of
// the program through these explicit conversions, so that the comparison means the same under
// every system code page.
#pragma once
#include <string>

// UTF-16 as code page 932 bytes, the conversion flags of the ANSI functions.
std::string cp932Of(const std::wstring &text);
// Code page 932 bytes as UTF-16.
std::wstring wideOf(const std::string &cp932);
// The system's ANSI code page is the one VESK_EXPECT_ACP names (when it names one): a run
// under another locale really has another code page.
bool codePageAsAsked(unsigned *actual);
