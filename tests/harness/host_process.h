// The host's process-wide state put back as a fresh process has it, so that no test depends
// on what an earlier one left: every Win32 fixture of the host calls resetHostProcess() first
// in its SetUp and sets what it needs after it.
#pragma once
#include <gtest/gtest.h>

// Every state record, queue and log of the host's layers, the engine's operations (none
// bound), the seams (the system's functions again) and the tests' engine recorder (empty).
// Window's thread, with no engine thread or host call under way.
void resetHostProcess();

// For suites that need nothing beyond the reset (TEST_F with an alias of this).
class FreshHostProcess : public ::testing::Test {
  protected:
    void SetUp() override { resetHostProcess(); }
};
