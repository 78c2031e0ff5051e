#include "host/engine/value_blocks.h"

#include <cstring>

#include "host/engine/oxm_api.h"
#include "host/engine/value_layout.h"

namespace {
char takeStringBuffer[512];
char getStringBuffer[256];

HLOCAL allocLocked(size_t size, uint8_t **bytes) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, size);
    *bytes = block ? static_cast<uint8_t *>(LocalLock(block)) : nullptr;
    if (block && !*bytes) {
        LocalFree(block);
        return nullptr;
    }
    return block;
}
} // namespace

void freeBlock(HLOCAL block) {
    if (block) LocalFree(block);
}

HLOCAL makeIntBlock(int32_t value) {
    uint8_t *bytes;
    HLOCAL block = allocLocked(kIntBlockSize, &bytes);
    if (!block) return nullptr;
    writeIntBlock(bytes, value);
    LocalUnlock(block);
    return block;
}

int32_t takeInt(HLOCAL block) {
    if (!block) return 0;
    int32_t value = 0;
    if (auto *bytes = static_cast<const uint8_t *>(LocalLock(block))) {
        value = readBlockInt(bytes, LocalSize(block));
        LocalUnlock(block);
    }
    LocalFree(block);
    return value;
}

HLOCAL makeStringBlock(const char *text) {
    const size_t length = strlen(text);
    uint8_t *bytes;
    HLOCAL block = allocLocked(stringBlockSize(length), &bytes);
    if (!block) return nullptr;
    writeStringBlock(bytes, text, length);
    LocalUnlock(block);
    return block;
}

const char *takeString(HLOCAL block) {
    if (!block) return nullptr;
    takeStringBuffer[0] = 0;
    if (auto *bytes = static_cast<const uint8_t *>(LocalLock(block))) {
        readBlockText(bytes, LocalSize(block), takeStringBuffer, sizeof takeStringBuffer);
        LocalUnlock(block);
    }
    LocalFree(block);
    return takeStringBuffer;
}

void putStringVariable(int32_t index, const char *text) {
    size_t length = strlen(text);
    if (length > kMaxVariableText) length = kMaxVariableText;
    uint8_t *bytes;
    HLOCAL block = allocLocked(stringVariableSize(length), &bytes);
    if (!block) return;
    writeStringVariable(bytes, text, length);
    LocalUnlock(block);
    engine.setExternalVariables(index, 1, block, 0);
    LocalFree(block);
}

const char *getStringVariable(int32_t index) {
    int32_t size = 0;
    HLOCAL block = engine.getExternalVariables(index, 1, &size, 0);
    if (!block) return nullptr;
    long copied = -1;
    if (auto *bytes = static_cast<const uint8_t *>(LocalLock(block))) {
        copied = readStringVariable(bytes, LocalSize(block), getStringBuffer, sizeof getStringBuffer);
        LocalUnlock(block);
    }
    LocalFree(block);
    return copied < 0 ? nullptr : getStringBuffer;
}
