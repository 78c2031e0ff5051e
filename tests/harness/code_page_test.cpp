// In the programs that also run under another locale: the run has the code page it asks for
// (VESK_EXPECT_ACP), so that the texts that pass there really passed under that code page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/harness/wide_text.h"

TEST(CodePage, IsTheOneTheRunAsksFor) {
    if (!getenv("VESK_EXPECT_ACP")) GTEST_SKIP() << "this run asks for no code page";
    unsigned actual = 0;
    EXPECT_TRUE(codePageAsAsked(&actual)) << "ANSI code page " << actual << ", asked " << getenv("VESK_EXPECT_ACP");
}
