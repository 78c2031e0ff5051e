#include "host/saves/catalogue_core.h"

#include <algorithm>
#include <cstdio>

namespace {
void resetEntry(SlotEntry &entry) {
    entry.inUse = 0;
    entry.label[0] = 0;
    entry.fileTime = kNoFileTime;
    entry.blocked = false;
    entry.runWrite = 0;
}

// Steps common to both tables: the entry from its probe and this run's last write of it.
void fillEntry(SlotEntry &entry, const SlotProbe &probe, uint64_t runWrite) {
    resetEntry(entry);
    entry.blocked = probe.blocked;
    if (probe.blocked || !probe.timeRead) return;
    // Only a file that is there now keeps its place among this run's writes.
    entry.runWrite = runWrite;
    entry.fileTime = probe.localTime;
    // A file shorter than its header keeps its time but holds no save.
    const SlotHeaderReading header = readSlotHeader(probe.header, probe.headerBytes);
    if (!probeHoldsSave(probe)) return;
    formatSlotLabel(probe.held ? ' ' : header.mark, probe.civil, entry.label);
    entry.inUse = 1;
}
} // namespace

bool probeHoldsSave(const SlotProbe &probe) {
    return !probe.blocked && probe.timeRead &&
           (probe.held || readSlotHeader(probe.header, probe.headerBytes).holdsSave);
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

void noteRunWrite(RunWrites &writes, int32_t slot) {
    if (isManualSlot(slot)) writes.manual[slot] = ++writes.count;
    else if (isAutoSlot(slot)) writes.automatic[slot - kFirstAutoSlot] = ++writes.count;
}

void buildManualTable(const SlotProbe probes[kManualSlots], SlotCatalogue &catalogue, const RunWrites &writes) {
    uint64_t latest = 0, latestOfRun = 0;
    int32_t newest = -1, newestOfRun = -1;
    for (int32_t i = 0; i < kManualSlots; ++i) {
        fillEntry(catalogue.manualSlots[i], probes[i], writes.manual[i]);
        if (probes[i].blocked || !probes[i].timeRead) continue;
        // Strictly later only: equal times keep the lower slot.
        if (probes[i].writeTime > latest) {
            latest = probes[i].writeTime;
            newest = i;
        }
        if (writes.manual[i] > latestOfRun) {
            latestOfRun = writes.manual[i];
            newestOfRun = i;
        }
    }
    // What this run saved last is newer than any file, whatever the clock dated them.
    catalogue.newestManual = newestOfRun >= 0 ? newestOfRun : newest;
}

void buildAutoTable(const SlotProbe probes[kAutoSlots], SlotCatalogue &catalogue, const RunWrites &writes) {
    for (int32_t i = 0; i < kAutoSlots; ++i) {
        fillEntry(catalogue.autoSlots[i], probes[i], writes.automatic[i]);
        catalogue.autoSlots[i].slotNumber = kFirstAutoSlot + i;
        catalogue.autoOrder[i] = i;
    }
    orderAutoSlots(catalogue.autoSlots, catalogue.autoOrder);
    // Blocked names stand first and free slots last: a free slot is taken while there is one,
    // else the oldest file, never a blocked name; the newest save stays at position 9.
    const SlotEntry &last = catalogue.autoSlots[kAutoSlots - 1];
    int32_t oldest = 0;
    while (oldest < kAutoSlots && catalogue.autoSlots[oldest].blocked) ++oldest;
    if (!last.blocked && last.fileTime == kNoFileTime) catalogue.nextAuto = kAutoSlots - 1;
    else catalogue.nextAuto = oldest < kAutoSlots ? oldest : -1;
}

namespace {
// Where an entry stands in the rotation, oldest first.
enum class AutoRank { blockedName, earlierFile, writtenByRun, free };

AutoRank autoRank(const SlotEntry &entry) {
    if (entry.blocked) return AutoRank::blockedName;
    if (entry.fileTime == kNoFileTime) return AutoRank::free;
    return entry.runWrite != 0 ? AutoRank::writtenByRun : AutoRank::earlierFile;
}
} // namespace

void orderAutoSlots(SlotEntry entries[kAutoSlots], int32_t order[kAutoSlots]) {
    int32_t positions[kAutoSlots];
    for (int32_t k = 0; k < kAutoSlots; ++k) positions[k] = k;
    std::sort(positions, positions + kAutoSlots, [&](int32_t a, int32_t b) {
        const AutoRank rankA = autoRank(entries[a]), rankB = autoRank(entries[b]);
        if (rankA != rankB) return rankA < rankB;
        // This run's order, not the clock's: the clock may have gone back, or the file system
        // may keep times too coarse to tell its saves apart.
        if (rankA == AutoRank::writtenByRun) return entries[a].runWrite < entries[b].runWrite;
        if (entries[a].fileTime != entries[b].fileTime) return entries[a].fileTime < entries[b].fileTime;
        return entries[a].slotNumber > entries[b].slotNumber;
    });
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
    if (n != -1) return -1;
    if (catalogue.nextAuto < 0) return -1;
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
