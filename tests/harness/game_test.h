// A test fixture with a fresh game folder per test, named after the test.
#pragma once
#include <gtest/gtest.h>

#include "tests/harness/game.h"

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override { folder = makeGameFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    void TearDown() override { removeGameFolder(folder); }
    GameFolder folder;
};
