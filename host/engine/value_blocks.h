// Value blocks: movable local-heap blocks that carry one argument or result between the engine
// and a host function, and single string variables of the engine.
#pragma once
#include <windows.h>
#include <cstdint>

void freeBlock(HLOCAL block);
HLOCAL makeIntBlock(int32_t value);
int32_t takeInt(HLOCAL block); // releases the block; null reads as 0
HLOCAL makeStringBlock(const char *text);
// A string block's text, cut to 511 bytes: the caller's own copy, since host functions run on
// any engine thread. present is false for no block at all.
struct BlockText {
    bool present;
    char text[512];
};
BlockText takeString(HLOCAL block); // releases the block
void putStringVariable(int32_t index, const char *text);
// A string variable's text, cut to 255 bytes; present is false when the engine gave no block or
// one that is not a string variable.
struct VariableText {
    bool present;
    char text[256];
};
VariableText getStringVariable(int32_t index);
