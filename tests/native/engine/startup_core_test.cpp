#include <gtest/gtest.h>

#include "host/engine/startup_core.h"

namespace {

// The depths a screen may report, and which of them can run the game.
TEST(Depth, OnlyFifteenBitsAndMoreOfTheUsualDepths) {
    const struct {
        int bits;
        bool accepted;
    } cases[] = {{-1, false}, {0, false}, {1, false}, {4, false},  {8, false},  {15, true},
                 {16, true},  {24, true}, {32, true}, {30, false}, {48, false}, {64, false}};
    for (const auto &c : cases) EXPECT_EQ(depthAccepted(c.bits), c.accepted) << c.bits;
}

} // namespace
