/*
 * Moves values between C++ variables and movable local-heap blocks. Each function gets a block,
 * locks it while the core layout functions read or write its bytes, and unlocks it before it is
 * freed or passed on. The make functions leave the new block to their caller; the others free the
 * block they hold before they return.
 */
#include "host/engine/value_blocks.h"

#include <cstring>

#include "host/engine/oxm_api.h"
#include "host/engine/scoped.h"
#include "host/engine/value_blocks_core.h"

void freeBlock(HLOCAL block) {
    if (block) LocalFree(block);
}

HLOCAL makeIntBlock(int32_t value) {
    OwnedBlock block(LocalAlloc(LMEM_MOVEABLE, kIntBlockSize));
    {
        // The inner scope ends the lock before the block is handed on. A failed allocation also
        // ends up here, as null bytes.
        const LockedBlock locked(block.block);
        if (!locked.bytes) return nullptr;
        writeIntBlock(locked.bytes, value);
    }
    return block.release();
}

int32_t takeInt(HLOCAL taken) {
    const OwnedBlock block(taken);
    // Declared after the owner and so destroyed first: the unlock comes before the free.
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

BlockText takeString(HLOCAL taken) {
    BlockText out{taken != nullptr, ""};
    const OwnedBlock block(taken);
    if (const LockedBlock locked(block.block); locked.bytes)
        readBlockText(locked.bytes, LocalSize(block.block), out.text, sizeof out.text);
    return out;
}

void putStringVariable(int32_t index, const char *text) {
    size_t length = strlen(text);
    // Without the cut, 70000 bytes would be stored with a length field of 4464.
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

VariableText getStringVariable(int32_t index) {
    VariableText out{false, ""};
    int32_t size = 0;
    const OwnedBlock block(engine.getExternalVariables(index, 1, &size, 0));
    if (const LockedBlock locked(block.block); locked.bytes)
        out.present = readStringVariable(locked.bytes, LocalSize(block.block), out.text, sizeof out.text) >= 0;
    return out;
}
