#include "host/engine/value_blocks.h"

#include <cstring>

#include "host/engine/oxm_api.h"
#include "host/engine/scoped.h"
#include "host/engine/value_blocks_core.h"

namespace {
char takeStringBuffer[512];
char getStringBuffer[256];
} // namespace

void freeBlock(HLOCAL block) {
    if (block) LocalFree(block);
}

HLOCAL makeIntBlock(int32_t value) {
    OwnedBlock block(LocalAlloc(LMEM_MOVEABLE, kIntBlockSize));
    {
        const LockedBlock locked(block.block);
        if (!locked.bytes) return nullptr;
        writeIntBlock(locked.bytes, value);
    }
    return block.release();
}

int32_t takeInt(HLOCAL taken) {
    const OwnedBlock block(taken);
    const LockedBlock locked(block.block);
    return locked.bytes ? readBlockInt(locked.bytes, LocalSize(block.block)) : 0;
}

HLOCAL makeStringBlock(const char *text) {
    const size_t length = strlen(text);
    OwnedBlock block(LocalAlloc(LMEM_MOVEABLE, stringBlockSize(length)));
    {
        const LockedBlock locked(block.block);
        if (!locked.bytes) return nullptr;
        writeStringBlock(locked.bytes, text, length);
    }
    return block.release();
}

const char *takeString(HLOCAL taken) {
    if (!taken) return nullptr;
    const OwnedBlock block(taken);
    takeStringBuffer[0] = 0;
    if (const LockedBlock locked(block.block); locked.bytes)
        readBlockText(locked.bytes, LocalSize(block.block), takeStringBuffer, sizeof takeStringBuffer);
    return takeStringBuffer;
}

void putStringVariable(int32_t index, const char *text) {
    size_t length = strlen(text);
    if (length > kMaxVariableText) length = kMaxVariableText;
    const OwnedBlock block(LocalAlloc(LMEM_MOVEABLE, stringVariableSize(length)));
    {
        const LockedBlock locked(block.block);
        if (!locked.bytes) return;
        writeStringVariable(locked.bytes, text, length);
    }
    // The host frees a block it hands to the engine, after the call.
    engine.setExternalVariables(index, 1, block.block, 0);
}

const char *getStringVariable(int32_t index) {
    int32_t size = 0;
    const OwnedBlock block(engine.getExternalVariables(index, 1, &size, 0));
    if (!block.block) return nullptr;
    long copied = -1;
    if (const LockedBlock locked(block.block); locked.bytes)
        copied = readStringVariable(locked.bytes, LocalSize(block.block), getStringBuffer, sizeof getStringBuffer);
    return copied < 0 ? nullptr : getStringBuffer;
}
