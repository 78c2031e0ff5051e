/*
 * Builds, scrambles and decodes slot files, and rules on whether a save goes ahead. A writer fills
 * the header from the still plain block, then runs applySlotStream over both; decodeSlotImage
 * applies the same XOR to undo it. The seed travels plain in the header, so no state outlives a
 * call.
 */
#include "host/saves/slot_save_core.h"

#include <cstdio>
#include <cstring>

#include "host/engine/value_blocks_core.h"
#include "host/saves/scrambler.h"

void makeSlotHeader(uint32_t seed, const uint8_t *block, size_t size, uint8_t header[kSlotHeaderSize]) {
    memset(header, 0, kSlotHeaderSize);
    storeU32(header, seed);
    for (size_t i = 0; i < 4; ++i) {
        // Bytes past the block's end keep the zeros from memset: a 3-byte block fills only header
        // bytes 8 and 9.
        if (1 + i < size) header[8 + i] = block[1 + i];
        if (6 + i < size) header[12 + i] = block[6 + i];
    }
}

void applySlotStream(uint8_t header[kSlotHeaderSize], uint8_t *body, size_t size) {
    const uint32_t seed = loadU32(header);
    if (seed == 0) return;
    ScrambleGenerator generator;
    generator.seed(seed);
    // The body continues the generator where the header left it, so swapping these calls would
    // make stored files unreadable.
    xorWithStream(generator, header + 4, kSlotHeaderSize - 4);
    if (body) xorWithStream(generator, body, size);
}

int32_t slotHeaderValue(const uint8_t stored[kSlotHeaderSize]) {
    uint8_t header[kSlotHeaderSize];
    memcpy(header, stored, sizeof header);
    applySlotStream(header, nullptr, 0);
    return int32_t(loadU32(header + 8));
}

SlotImage decodeSlotImage(uint8_t *image, size_t size) {
    if (size <= kSlotHeaderSize) return {ImageVerdict::tooShort, 0};
    if (size > kSlotFileMaximum) return {ImageVerdict::tooLong, 0};
    applySlotStream(image, image + kSlotHeaderSize, size - kSlotHeaderSize);
    return {ImageVerdict::accepted, size - kSlotHeaderSize};
}

void slotFileName(int32_t slot, char *out, size_t cap) {
    snprintf(out, cap, "VESK%04d.SAV", int(slot));
}

SaveStep saveDecision(int32_t slot, bool manualSlotInUse, bool stopping) {
    // Tested first, so a stop outranks even an automatic slot.
    if (stopping) return SaveStep::Skip;
    if (isAutoSlot(slot)) return SaveStep::Save;
    if (!isManualSlot(slot)) return SaveStep::Skip;
    return manualSlotInUse ? SaveStep::Ask : SaveStep::Save;
}
