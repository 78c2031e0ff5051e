// Bounds that depend on the machine's speed. A test waits for a condition and gives up after a
// bound written for an idle machine of today (waitUntil and pumpUntil in wait.h, the game
// runner's waits in game.h). Every such bound is multiplied by VESK_TEST_TIME_SCALE (a positive
// number, default 1): on a slow machine or one crowded by other runs, VESK_TEST_TIME_SCALE=3
// makes every bound three times as long, the stand-in engine's stop bound in strict mode and
// wine-run's time limit included. A short pause (a Sleep that lets input settle) is no bound and
// is not scaled.
#pragma once
#include <windows.h>

DWORD scaledMs(DWORD ms);
