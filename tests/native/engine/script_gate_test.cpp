// The gate word that keeps a stop of the script apart from the host's modal loops and from the
// host calls that act on the script, and the log that tells which script run posted a command.
#include "host/engine/request_log.h"
#include "host/engine/script_gate_core.h"

#include <gtest/gtest.h>

namespace {

uint32_t word(uint32_t loops, uint32_t calls, bool stopping, bool final = false) {
    return loops * kGateLoopUnit + calls * kGateCallUnit + (stopping ? kGateStopping : 0) + (final ? kGateFinal : 0);
}

TEST(Gate, StopsBeginOnlyWithNoModalLoopOpen) {
    struct Case {
        uint32_t before;
        StopStart result;
        uint32_t after;
    };
    const Case cases[] = {
        {word(0, 0, false), StopStart::begun, word(0, 0, true)},
        // Calls under way do not hold a stop back: it waits for them, admitting no more.
        {word(0, 3, false), StopStart::begun, word(0, 3, true)},
        {word(1, 0, false), StopStart::held, word(1, 0, false)},
        {word(2, 1, false), StopStart::held, word(2, 1, false)},
        {word(0, 0, true), StopStart::refused, word(0, 0, true)},
        {word(0, 0, true, true), StopStart::refused, word(0, 0, true, true)},
    };
    for (const Case &c : cases) {
        const StopStep step = gateBeginStop(c.before);
        EXPECT_EQ(step.result, c.result) << std::hex << c.before;
        EXPECT_EQ(step.next, c.after) << std::hex << c.before;
    }
}

TEST(Gate, DuringAStopNoLoopOpensAndNoCallIsAdmitted) {
    for (const uint32_t stopped : {word(0, 0, true), word(0, 2, true), word(0, 0, true, true)}) {
        EXPECT_FALSE(gateOpenLoop(stopped).allowed);
        EXPECT_EQ(gateOpenLoop(stopped).next, stopped);
        EXPECT_FALSE(gateAdmitCall(stopped).allowed);
        EXPECT_EQ(gateAdmitCall(stopped).next, stopped);
        // Calls admitted before the stop still end.
        if (gateCalls(stopped)) {
            EXPECT_EQ(gateCalls(gateEndCall(stopped)), gateCalls(stopped) - 1);
        }
    }
    // Outside a stop, loops nest and calls count up and down, each in its own field.
    uint32_t w = 0;
    for (int i = 0; i < 3; ++i) w = gateOpenLoop(w).next;
    for (int i = 0; i < 5; ++i) w = gateAdmitCall(w).next;
    EXPECT_EQ(gateLoops(w), 3u);
    EXPECT_EQ(gateCalls(w), 5u);
    w = gateEndCall(gateCloseLoop(w));
    EXPECT_EQ(gateLoops(w), 2u);
    EXPECT_EQ(gateCalls(w), 4u);
    EXPECT_FALSE(gateStopping(w));
    // Closing or ending more than was opened leaves the count at 0.
    EXPECT_EQ(gateCloseLoop(0), 0u);
    EXPECT_EQ(gateEndCall(0), 0u);
}

// The window's own loops (a menu, a drag) count during a stop too, the teardown's as well, and
// change nothing else in the word.
TEST(Gate, TheWindowsOwnLoopsCountDuringAStop) {
    for (const uint32_t w : {word(0, 0, false), word(1, 2, true), word(0, 0, true, true)}) {
        const GateStep step = gateOpenWindowLoop(w);
        EXPECT_TRUE(step.allowed);
        EXPECT_EQ(step.next, w + kGateLoopUnit);
        EXPECT_EQ(gateCloseLoop(step.next), w);
    }
}

TEST(Gate, FullCountsRefuseRatherThanOverflow) {
    const uint32_t loopsFull = word(kGateLoopMask, 0, false);
    EXPECT_FALSE(gateOpenLoop(loopsFull).allowed);
    EXPECT_FALSE(gateOpenWindowLoop(loopsFull | kGateStopping).allowed);
    const uint32_t callsFull = word(0, kGateCallMask / kGateCallUnit, false);
    EXPECT_FALSE(gateAdmitCall(callsFull).allowed);
    EXPECT_FALSE(gateStopping(gateOpenLoop(loopsFull).next));
}

TEST(Gate, OnlyTheTeardownsStopOutlastsItsEnd) {
    EXPECT_EQ(gateEndStop(word(1, 2, true)), word(1, 2, false));
    const uint32_t final = gateFinalStop(word(1, 2, false));
    EXPECT_EQ(final, word(1, 2, true, true));
    EXPECT_EQ(gateEndStop(final), final);
    EXPECT_TRUE(gateStopping(gateFinalStop(word(0, 0, true))));
}

// Each request is known by its number alone: another program's command, the same one with
// the same parameter, is never taken for it.
TEST(RequestLog, TakesTheRequestByItsNumber) {
    RequestLog log{};
    logRequest(log, {40103, 0, 1, 7});
    logRequest(log, {40300, 1, 1, 8});
    logRequest(log, {40300, 1, 2, 9});
    PostedRequest taken{};
    EXPECT_FALSE(takeRequest(log, 6, &taken)) << "a number no host function drew";
    EXPECT_EQ(log.count, 3u);
    ASSERT_TRUE(takeRequest(log, 8, &taken));
    EXPECT_EQ(taken.command, 40300u);
    EXPECT_EQ(taken.lParam, 1);
    EXPECT_EQ(taken.run, 1u);
    // The request before it was never delivered (its message went with its window, say).
    EXPECT_EQ(log.count, 1u);
    EXPECT_FALSE(takeRequest(log, 7, &taken));
    ASSERT_TRUE(takeRequest(log, 9, &taken));
    EXPECT_EQ(taken.run, 2u);
    EXPECT_EQ(log.count, 0u);
}

TEST(RequestLog, AFullLogForgetsTheOldest) {
    RequestLog log{};
    for (uint32_t n = 1; n <= kRequestLogCapacity + 2; ++n) logRequest(log, {40100 + n % 10, 0, n, n});
    EXPECT_EQ(log.count, kRequestLogCapacity);
    PostedRequest taken{};
    EXPECT_FALSE(takeRequest(log, 2, &taken));
    ASSERT_TRUE(takeRequest(log, 3, &taken));
    EXPECT_EQ(taken.command, 40103u);
    ASSERT_TRUE(takeRequest(log, kRequestLogCapacity + 2, &taken));
    EXPECT_EQ(taken.run, kRequestLogCapacity + 2);
}

TEST(FixedQueue, FrontAndBackWrapAround) {
    FixedQueue<int, 3> queue{};
    EXPECT_TRUE(queuePushBack(queue, 1));
    EXPECT_TRUE(queuePushBack(queue, 2));
    EXPECT_TRUE(queuePushFront(queue, 0));
    EXPECT_FALSE(queuePushBack(queue, 9));
    EXPECT_FALSE(queuePushFront(queue, 9));
    int out = -1;
    EXPECT_TRUE(queuePopFront(queue, &out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(queuePushBack(queue, 3));
    for (int want : {1, 2, 3}) {
        ASSERT_TRUE(queuePopFront(queue, &out));
        EXPECT_EQ(out, want);
    }
    EXPECT_FALSE(queuePopFront(queue, &out));
    queueDropFront(queue, 5);
    EXPECT_EQ(queue.count, 0u);
}

} // namespace
