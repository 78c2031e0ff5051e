// The slot file "VESK%04d.SAV": a 16-byte header and the variable block, scrambled on one
// continuous stream. Pure: no windows.h.
//   offset 0  seed S, stored plain (0: everything behind it is stored plain)
//          4  reserved, 0
//          8  value of variable 4352 (bytes 1..4 of the block)
//         12  value of variable 4353 (bytes 6..9 of the block)
//         16  the variable block
// Header bytes 4..15 take the first twelve outputs of the generator seeded with S, the block
// the outputs from the thirteenth on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/saves/system_save_core.h"

inline constexpr int32_t kSlotFirst = 4352, kSlotCount = 5120;
inline constexpr size_t kSlotHeaderSize = 16;
inline constexpr size_t kSlotFileMaximum = kSlotHeaderSize + maxVariableBlock(kSlotCount);
inline constexpr int32_t kManualSlots = 10;     // slots 0..9
inline constexpr int32_t kFirstAutoSlot = 1000; // automatic slots 1000..1009
inline constexpr int32_t kAutoSlots = 10;

inline bool isManualSlot(int32_t slot) {
    return slot >= 0 && slot < kManualSlots;
}
inline bool isAutoSlot(int32_t slot) {
    return slot >= kFirstAutoSlot && slot < kFirstAutoSlot + kAutoSlots;
}

enum class SaveStep {
    Skip, // nothing is saved
    Save, // saved without a question
    Ask,  // saved if the player agrees to overwrite
};
// Whether a save of slot goes ahead: an automatic slot always, a manual one in use only if the
// player agrees, any other number never; nothing during a stop of the script (the script that
// asked is the one being stopped).
SaveStep saveDecision(int32_t slot, bool manualSlotInUse, bool stopping);

// The plain header for a block of size bytes. The two values are copied from bytes 1..4 and
// 6..9 without looking at the kind bytes; bytes a short block lacks stay 0.
void makeSlotHeader(uint32_t seed, const uint8_t *block, size_t size, uint8_t header[kSlotHeaderSize]);

// XORs header bytes 4..15 and then the size body bytes with the stream of the header's seed;
// does nothing when that seed is 0. Its own inverse: it scrambles a plain file and unscrambles
// a stored one. body may be null when size is 0 (the catalogue reads headers alone).
void applySlotStream(uint8_t header[kSlotHeaderSize], uint8_t *body, size_t size);

struct SlotImage {
    ImageVerdict verdict; // never notVariables: the engine judges the block of a slot
    size_t blockSize;     // accepted: the plain variable block at image + kSlotHeaderSize
};

// Decodes a whole slot file in place: afterwards the plain header fills the first 16 bytes and
// the variable block follows. Refused: a file without a whole header and at least one byte of
// variables (it holds no game), or one longer than any save.
SlotImage decodeSlotImage(uint8_t *image, size_t size);

// The signed value at offset 8 of a stored header, unscrambled: it gives the label its mark.
int32_t slotHeaderValue(const uint8_t stored[kSlotHeaderSize]);

// "VESK%04d.SAV" of a slot number into out (at least 16 bytes).
void slotFileName(int32_t slot, char *out, size_t cap);
