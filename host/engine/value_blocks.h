// Value blocks: movable local-heap blocks that carry one argument or result between the engine
// and a host function, and single string variables of the engine.
#pragma once
#include <windows.h>
#include <cstdint>

void freeBlock(HLOCAL block);
HLOCAL makeIntBlock(int32_t value);
int32_t takeInt(HLOCAL block);                 // releases the block; null reads as 0
HLOCAL makeStringBlock(const char *text);
const char *takeString(HLOCAL block);          // releases the block; 512-byte result buffer
void putStringVariable(int32_t index, const char *text);
const char *getStringVariable(int32_t index);  // 256-byte result buffer, or null
