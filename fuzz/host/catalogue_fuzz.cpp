// Fuzz target: arbitrary findings of a scan (file times, their civil parts, header bytes read
// and the headers themselves) for the ten manual and the ten automatic slot files, then every
// catalogue answer the host functions give. The tables must stay consistent: the age order a
// permutation sorted by time (names taken by no file first, free slots last), labels ended within their buffer, a save
// only behind a whole header, and every answer naming a slot that exists.
//
// Input: 20 probes of 54 bytes each (missing bytes read as 0):
//   0     bit 0: the time could be read; bit 1: the name is taken by something that is no file
//   1     header bytes read (taken modulo 17)
//   2     writeTime (8), localTime (8), year, month, day, hour, minute (4 each, signed)
//   38    the 16 header bytes
// then the host functions' arguments, 4 bytes each, for as many as remain.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "fuzz/host/check.h"
#include "host/saves/catalogue_core.h"

namespace {
constexpr size_t kProbeBytes = 54;

SlotProbe probeFrom(Input &in) {
    SlotProbe probe{};
    const uint8_t flags = in.byte();
    probe.timeRead = flags & 1;
    probe.blocked = flags & 2;
    probe.headerBytes = in.byte() % 17;
    probe.writeTime = in.wide(8);
    probe.localTime = in.wide(8);
    probe.civil = {int32_t(in.wide(4)), int32_t(in.wide(4)), int32_t(in.wide(4)), int32_t(in.wide(4)),
                   int32_t(in.wide(4))};
    for (uint8_t &b : probe.header) b = in.byte();
    return probe;
}

void checkEntry(const SlotEntry &entry, const SlotProbe &probe) {
    FUZZ_REQUIRE(memchr(entry.label, 0, kLabelCapacity) != nullptr);
    const bool holds = !probe.blocked && probe.timeRead && probe.headerBytes == kSlotHeaderSize;
    FUZZ_REQUIRE(entry.inUse == (holds ? 1 : 0));
    FUZZ_REQUIRE((entry.label[0] != 0) == holds);
    FUZZ_REQUIRE(entry.blocked == probe.blocked);
    FUZZ_REQUIRE(entry.fileTime == (!probe.blocked && probe.timeRead ? probe.localTime : kNoFileTime));
    if (holds) FUZZ_REQUIRE(entry.label[0] == slotMark(slotHeaderValue(probe.header)) && entry.label[1] == ' ');
}

// Where an entry stands in the rotation without writes of this run: blocked, a file, free.
int rankOf(const SlotEntry &entry) {
    return entry.blocked ? 0 : entry.fileTime == kNoFileTime ? 2 : 1;
}

bool isSlot(int32_t slot) {
    return isManualSlot(slot) || isAutoSlot(slot);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size, 0};
    SlotProbe manual[kManualSlots], automatic[kAutoSlots];
    for (SlotProbe &probe : manual) probe = probeFrom(in);
    for (SlotProbe &probe : automatic) probe = probeFrom(in);
    FUZZ_REQUIRE(in.at == 20 * kProbeBytes);

    SlotCatalogue catalogue;
    memset(&catalogue, 0xA5, sizeof catalogue); // whatever an earlier scan left
    buildManualTable(manual, catalogue);
    buildAutoTable(automatic, catalogue);

    int32_t newest = -1;
    for (int32_t i = 0; i < kManualSlots; ++i) {
        checkEntry(catalogue.manualSlots[i], manual[i]);
        if (!manual[i].blocked && manual[i].timeRead &&
            (newest < 0 ? manual[i].writeTime > 0 : manual[i].writeTime > manual[newest].writeTime))
            newest = i;
    }
    FUZZ_REQUIRE(catalogue.newestManual == newest);

    bool seen[kAutoSlots] = {};
    for (int32_t k = 0; k < kAutoSlots; ++k) {
        const int32_t index = catalogue.autoOrder[k];
        FUZZ_REQUIRE(index >= 0 && index < kAutoSlots && !seen[index]);
        seen[index] = true;
        const SlotEntry &entry = catalogue.autoSlots[k];
        FUZZ_REQUIRE(entry.slotNumber == kFirstAutoSlot + index);
        checkEntry(entry, automatic[index]);
        if (k > 0) {
            const SlotEntry &before = catalogue.autoSlots[k - 1];
            FUZZ_REQUIRE(rankOf(before) < rankOf(entry) ||
                         (rankOf(before) == rankOf(entry) &&
                          (before.fileTime < entry.fileTime ||
                           (before.fileTime == entry.fileTime && before.slotNumber > entry.slotNumber))));
        }
    }
    // A free slot while there is one, else the oldest file; never a blocked name.
    int32_t firstUnblocked = 0;
    while (firstUnblocked < kAutoSlots && catalogue.autoSlots[firstUnblocked].blocked) ++firstUnblocked;
    const bool lastFree = rankOf(catalogue.autoSlots[kAutoSlots - 1]) == 2;
    FUZZ_REQUIRE(catalogue.nextAuto == (lastFree ? kAutoSlots - 1 : firstUnblocked < kAutoSlots ? firstUnblocked : -1));

    // The host functions' answers for the arguments that follow.
    while (in.at < size) {
        const int32_t n = int32_t(in.wide(4));
        const int32_t target = saveTargetSlot(n, catalogue);
        FUZZ_REQUIRE(target == -1 || isSlot(target));
        const LoadRequest load = slotLoadRequest(n, catalogue);
        FUZZ_REQUIRE(load.kind == LoadRequestKind::title || (load.index >= 0 && load.index < kAutoSlots));
        for (bool byPosition : {false, true}) {
            const int32_t restart = restartTargetSlot(n, byPosition, catalogue);
            FUZZ_REQUIRE(restart == -1 || isSlot(restart));
        }
        if (const char *label = slotLabelText(n, catalogue))
            FUZZ_REQUIRE(label[0] != 0 && strlen(label) < kLabelCapacity);
        int32_t number = -1;
        if (thumbnailNumber(n, catalogue, &number) && isSlot(n)) FUZZ_REQUIRE(isSlot(number));
    }
    return 0;
}
