/*
 * Turns the probes of slot files into the two catalogue tables and answers queries from them,
 * without touching a file or a lock. Both builders fill entries in the same way, but a manual slot
 * stays at its own index while the automatic entries are then sorted by age. A query for an
 * automatic number may therefore mean a position, which slotNumber or autoOrder maps back to the
 * slot. Callers must keep the catalogue unchanged during a call.
 */
#include "host/saves/catalogue_core.h"

#include <algorithm>
#include <cstdio>

namespace {
// Leaves slotNumber alone; buildAutoTable assigns it after the entry is filled.
void resetEntry(SlotEntry &entry) {
    entry.inUse = 0;
    entry.label[0] = 0;
    entry.fileTime = kNoFileTime;
}

// Steps common to both tables: the entry from its probe.
void fillEntry(SlotEntry &entry, const SlotProbe &probe) {
    resetEntry(entry);
    if (!probe.timeRead) return;
    entry.fileTime = probe.localTime;
    // A file shorter than its header keeps its time but holds no save.
    const SlotHeaderReading header = readSlotHeader(probe.header, probe.headerBytes);
    if (!probeHoldsSave(probe)) return;
    // A held file's header was never read, so its mark is left blank rather than taken from the
    // empty reading.
    formatSlotLabel(probe.held ? ' ' : header.mark, probe.civil, entry.label);
    entry.inUse = 1;
}
} // namespace

bool probeHoldsSave(const SlotProbe &probe) {
    return probe.timeRead && (probe.held || readSlotHeader(probe.header, probe.headerBytes).holdsSave);
}

char slotMark(int32_t headerValue) {
    // The bound is strict: 100 gives a space, 101 a star.
    return headerValue > 100 ? '*' : ' ';
}

SlotHeaderReading readSlotHeader(const uint8_t *stored, size_t count) {
    // slotHeaderValue runs only on a whole header; 15 bytes already count as no save.
    if (count < kSlotHeaderSize) return {false, ' '};
    return {true, slotMark(slotHeaderValue(stored))};
}

void formatSlotLabel(char mark, const CivilTime &time, char out[kLabelCapacity]) {
    // The widths are minimums, so a year keeps its four digits: "* 2024/03/05 09:07".
    snprintf(out, kLabelCapacity, "%c %02d/%02d/%02d %02d:%02d", mark, int(time.year), int(time.month), int(time.day),
             int(time.hour), int(time.minute));
}

void buildManualTable(const SlotProbe probes[kManualSlots], SlotCatalogue &catalogue) {
    uint64_t latest = 0;
    int32_t newest = -1;
    for (int32_t i = 0; i < kManualSlots; ++i) {
        fillEntry(catalogue.manualSlots[i], probes[i]);
        // Strictly later only: equal times keep the lower slot.
        if (probes[i].timeRead && probes[i].writeTime > latest) {
            latest = probes[i].writeTime;
            newest = i;
        }
    }
    catalogue.newestManual = newest;
}

void buildAutoTable(const SlotProbe probes[kAutoSlots], SlotCatalogue &catalogue) {
    for (int32_t i = 0; i < kAutoSlots; ++i) {
        fillEntry(catalogue.autoSlots[i], probes[i]);
        // Set before the sort, which breaks ties by slot number and then moves the number along
        // with its entry.
        catalogue.autoSlots[i].slotNumber = kFirstAutoSlot + i;
        catalogue.autoOrder[i] = i;
    }
    orderAutoSlots(catalogue.autoSlots, catalogue.autoOrder);
    // kNoFileTime is the largest value, so slots without a time sort last, the lowest number at
    // the very end. With 1002 and 1005 free, position 9 holds 1002 and is saved into next; with
    // none free, position 0, the oldest, is overwritten.
    catalogue.nextAuto = catalogue.autoSlots[kAutoSlots - 1].fileTime == kNoFileTime ? kAutoSlots - 1 : 0;
}

void orderAutoSlots(SlotEntry entries[kAutoSlots], int32_t order[kAutoSlots]) {
    int32_t positions[kAutoSlots];
    for (int32_t k = 0; k < kAutoSlots; ++k) positions[k] = k;
    // Sorts positions instead of the large entries. Distinct slot numbers leave no two equal, so
    // the result does not depend on the sort being stable.
    std::sort(positions, positions + kAutoSlots, [&](int32_t a, int32_t b) {
        if (entries[a].fileTime != entries[b].fileTime) return entries[a].fileTime < entries[b].fileTime;
        return entries[a].slotNumber > entries[b].slotNumber;
    });
    // Gathered apart first: moving entries in place would overwrite some not yet copied.
    SlotEntry sorted[kAutoSlots];
    int32_t sortedOrder[kAutoSlots];
    for (int32_t k = 0; k < kAutoSlots; ++k) {
        sorted[k] = entries[positions[k]];
        sortedOrder[k] = order[positions[k]];
    }
    std::copy(sorted, sorted + kAutoSlots, entries);
    std::copy(sortedOrder, sortedOrder + kAutoSlots, order);
}

int32_t saveTargetSlot(int32_t n, const SlotCatalogue &catalogue) {
    if (isManualSlot(n)) return n;
    // -1 asks for the next automatic slot; naming one by its number is refused.
    if (n != -1) return -1;
    // Before the first scan the table names no slot yet.
    const int32_t slot = catalogue.autoSlots[catalogue.nextAuto].slotNumber;
    return isAutoSlot(slot) ? slot : -1;
}

LoadRequest slotLoadRequest(int32_t n, const SlotCatalogue &catalogue) {
    if (isManualSlot(n)) return {LoadRequestKind::manual, n};
    // Here n is a position in age order: if position 3 describes slot 1007, n = 1003 gives index
    // 7.
    if (isAutoSlot(n))
        return {LoadRequestKind::automatic, catalogue.autoSlots[n - kFirstAutoSlot].slotNumber - kFirstAutoSlot};
    return {LoadRequestKind::title, 0};
}

int32_t restartTargetSlot(int32_t slot, bool byPosition, const SlotCatalogue &catalogue) {
    if (isManualSlot(slot)) return catalogue.manualSlots[slot].inUse == 1 ? slot : -1;
    if (!isAutoSlot(slot)) return -1;
    if (byPosition) {
        const int32_t k = slot - kFirstAutoSlot;
        // The position is turned into its slot: with autoOrder[3] = 7, slot 1003 gives 1007.
        return catalogue.autoSlots[k].inUse == 1 ? kFirstAutoSlot + catalogue.autoOrder[k] : -1;
    }
    for (const SlotEntry &entry : catalogue.autoSlots) {
        if (entry.slotNumber == slot) return entry.inUse == 1 ? slot : -1;
    }
    return -1;
}

const char *slotLabelText(int32_t n, const SlotCatalogue &catalogue) {
    const SlotEntry *entry = nullptr;
    if (isManualSlot(n)) entry = &catalogue.manualSlots[n];
    else if (isAutoSlot(n)) entry = &catalogue.autoSlots[n - kFirstAutoSlot];
    if (!entry || !entry->label[0]) return nullptr;
    // Points into the catalogue, so it is good only while the caller keeps the table from
    // changing.
    return entry->label;
}

int32_t slotStatusValue(int32_t n, int32_t newestManual, int32_t lastLoaded) {
    if (n == 0) return newestManual;
    if (n == 1) return lastLoaded;
    return -1;
}

bool thumbnailNumber(int32_t n, const SlotCatalogue &catalogue, int32_t *number) {
    if (isManualSlot(n)) {
        if (!catalogue.manualSlots[n].label[0]) return false;
        *number = n;
    } else if (isAutoSlot(n)) {
        *number = catalogue.autoSlots[n - kFirstAutoSlot].slotNumber;
    } else {
        *number = n;
    }
    return true;
}
