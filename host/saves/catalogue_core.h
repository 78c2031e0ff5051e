// The slot catalogue as plain data: which slots hold saves, their labels and file times, the
// age order of the automatic slots, and what the catalogue's host functions answer. Pure: no
// windows.h; the Win32 scan reads the files and hands their findings in as probes, and the
// slot files this program run wrote as RunWrites.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/saves/slot_save_core.h"

inline constexpr uint64_t kNoFileTime = ~uint64_t(0);
inline constexpr size_t kLabelCapacity = 256; // 255 characters and the NUL

struct SlotEntry {
    int32_t inUse;              // 1: the file exists and its 16-byte header was read
    char label[kLabelCapacity]; // empty when not in use
    uint64_t fileTime;          // last write, local time; kNoFileTime when it could not be read
    int32_t slotNumber;         // automatic table: the slot (1000..1009) this entry describes
    bool blocked;               // the name is taken by something that is no file: nothing can be saved there
    uint64_t runWrite;          // RunWrites' number of this run's last write of the file, 0 for none
};

struct SlotCatalogue {
    SlotEntry manualSlots[kManualSlots]; // entry i: slot i
    SlotEntry autoSlots[kAutoSlots];     // age order: position 0 is the oldest file
    int32_t autoOrder[kAutoSlots];       // automatic index (slot - 1000) at each position
    int32_t newestManual;                // -1 when no manual slot file exists
    // 9 while a slot is free (no file, nothing in the way), else the oldest file's position (0
    // unless names taken by something that is no file stand before it); -1 when all ten are.
    int32_t nextAuto;
};

// The slot files this program run wrote, in the order it wrote them. File times alone cannot
// order them: a clock set back dates them before older files, and a coarse file system gives
// many saves one time.
struct RunWrites {
    uint64_t manual[kManualSlots];  // per slot: the number of the write that last wrote it, 0 for none
    uint64_t automatic[kAutoSlots]; // the same for slot 1000 + i
    uint64_t count;                 // slot files written so far
};
inline constexpr RunWrites kNoRunWrites{};
// Notes that the slot's file was just written; a number outside both ranges changes nothing.
void noteRunWrite(RunWrites &writes, int32_t slot);

struct CivilTime {
    int32_t year, month, day, hour, minute;
};

// What the scan found for one slot file.
struct SlotProbe {
    bool timeRead;      // the file could be opened and its last-write time read
    uint64_t writeTime; // that time as stored; orders the manual slots
    uint64_t localTime; // converted to local time
    CivilTime civil;    // localTime split into its parts
    size_t headerBytes; // bytes of the header that could be read, at most 16
    uint8_t header[kSlotHeaderSize];
    // The file is there but another program holds it: its times come from its attributes and
    // its header is unread. It holds a save all the same (its mark waits for a later scan).
    bool held;
    // The name is taken by something that is no regular file (a folder, a link to one, a
    // device): no save is there, and a save made there would fail.
    bool blocked;
};
// Whether the probed file counts as a save: a whole header, or held by another program.
bool probeHoldsSave(const SlotProbe &probe);

// '*' for a header value above 100, else ' '.
char slotMark(int32_t headerValue);
// What the catalogue reads from the first count bytes of a stored slot file (count at most
// 16 are looked at): whether it holds a save (a whole header) and the mark of its label.
struct SlotHeaderReading {
    bool holdsSave;
    char mark;
};
SlotHeaderReading readSlotHeader(const uint8_t *stored, size_t count);

// "%c %02d/%02d/%02d %02d:%02d": mark, year in full, month, day, hour, minute.
void formatSlotLabel(char mark, const CivilTime &time, char out[kLabelCapacity]);

// Rebuild one table from the probes of its ten files (slot i, or 1000 + i) and what this run
// wrote (kNoRunWrites: file times alone, as for a folder the game is not running on).
// The newest manual slot is the one this run wrote last whose file is there, else the latest
// file time.
void buildManualTable(const SlotProbe probes[kManualSlots], SlotCatalogue &catalogue,
                      const RunWrites &writes = kNoRunWrites);
void buildAutoTable(const SlotProbe probes[kAutoSlots], SlotCatalogue &catalogue,
                    const RunWrites &writes = kNoRunWrites);
// Orders the ten automatic entries with their automatic indices, oldest first: the blocked
// names, by descending slot number; then files this run did not write by file time ascending (as
// unsigned 64-bit values), equal times by descending slot number; then the files this run wrote,
// in the order it wrote them; then the slots without a file, by descending slot number (the
// lowest at position 9).
void orderAutoSlots(SlotEntry entries[kAutoSlots], int32_t order[kAutoSlots]);

// Host function 10: the slot that argument n saves into, or -1 when refused (with -1 also when
// no automatic slot can take a save).
int32_t saveTargetSlot(int32_t n, const SlotCatalogue &catalogue);

// Host function 13: which load command to post.
enum class LoadRequestKind { manual, automatic, title };
struct LoadRequest {
    LoadRequestKind kind;
    int32_t index; // manual slot, or automatic index (slot - 1000)
};
LoadRequest slotLoadRequest(int32_t n, const SlotCatalogue &catalogue);

// restartIntoSlot: the slot that becomes pending, or -1 when the slot holds no save. An
// automatic slot by index (1000 + x) must itself be in use: the entry that describes slot
// 1000 + x is looked up, wherever the age order put it.
int32_t restartTargetSlot(int32_t slot, bool byPosition, const SlotCatalogue &catalogue);

// Host function 12: the label text, or null for no block.
const char *slotLabelText(int32_t n, const SlotCatalogue &catalogue);

// Host function 14: 0 the newest manual slot, 1 the last loaded slot, anything else -1.
int32_t slotStatusValue(int32_t n, int32_t newestManual, int32_t lastLoaded);

// Host function 11: the number whose picture is looked for; false for no block.
bool thumbnailNumber(int32_t n, const SlotCatalogue &catalogue, int32_t *number);
