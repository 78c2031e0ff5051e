// The slot catalogue built from what a scan found, and the answers of its host functions.
#include "host/saves/catalogue_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/engine/value_blocks_core.h"
#include "host/saves/scrambler.h"

namespace {

// A probe for a name with no file behind it. The time was not read, so the catalogue gives the
// slot no label, kNoFileTime and an entry that is not in use.
SlotProbe missing() {
    SlotProbe probe{};
    probe.timeRead = false;
    return probe;
}

// A slot file whose header holds value at offset 8, written at time t (in minutes, so that the
// civil time follows from it).
SlotProbe saved(uint64_t t, int32_t value = 1, uint32_t seed = 0x5EED, size_t headerBytes = 16) {
    // Only the count headerBytes says how much of the header was read. The bytes themselves are
    // filled in full even when a test passes 10, so a short file is told by its count and not by
    // its contents.
    SlotProbe probe{};
    probe.timeRead = true;
    probe.writeTime = t;
    probe.localTime = t + 1; // any shift: local times are kept, write times compared
    // Times 100 apart fall on different days: t = 100 gives day 2 at 01:40 and t = 200 gives day 3
    // at 03:20. The check for unlike labels further down relies on this, so new rows need times
    // that give different civil times.
    probe.civil = {2024, 1 + int32_t(t / 10000 % 12), 1 + int32_t(t / 100 % 28), int32_t(t / 60 % 24), int32_t(t % 60)};
    probe.headerBytes = headerBytes;
    // Two records of five bytes, each a 1 followed by four bytes with the low one first. The first
    // carries value, so 500 is stored as F4 01 00 00, and the second carries 0. A negative value
    // goes in as its two's complement bytes.
    const uint8_t block[10] = {
        1, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24), 1, 0, 0, 0, 0};
    makeSlotHeader(seed, block, sizeof block, probe.header);
    applySlotStream(probe.header, nullptr, 0);
    return probe;
}

// A name taken by something that is no file: a folder, a link to one.
SlotProbe blockedName() {
    SlotProbe probe{};
    probe.blocked = true;
    return probe;
}

// The save folder as one scan reports it, plus what this run has written. It starts with no files;
// a test fills in probes, notes writes and calls build, which starts from a fresh catalogue on
// each call. A test can therefore change a probe and build again without anything left over from
// the earlier table.
struct Scan {
    SlotProbe manual[10];
    SlotProbe automatic[10];
    RunWrites writes{}; // what this run wrote
    Scan() {
        for (SlotProbe &p : manual) p = missing();
        for (SlotProbe &p : automatic) p = missing();
    }
    // Takes a file's own number: 1000 to 1009 reach automatic[0] to automatic[9], and 0 to 9 reach
    // the manual probes. Nothing checks the range, so a caller must rule out -1 before using a
    // save target here.
    SlotProbe &probe(int32_t slot) { return slot >= 1000 ? automatic[slot - 1000] : manual[slot]; }
    SlotCatalogue build() const {
        SlotCatalogue catalogue{};
        buildManualTable(manual, catalogue, writes);
        buildAutoTable(automatic, catalogue, writes);
        return catalogue;
    }
};

// Lists the slot numbers by position, and on the way checks that autoOrder holds the same order
// less 1000. Each test that uses this helper thereby also checks that the two arrays were moved
// together.
std::vector<int32_t> autoSlotNumbers(const SlotCatalogue &c) {
    std::vector<int32_t> numbers;
    for (const SlotEntry &e : c.autoSlots) numbers.push_back(e.slotNumber);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(c.autoOrder[k], c.autoSlots[k].slotNumber - 1000) << k;
    return numbers;
}

// The automatic table by the files there: the saved slots oldest first, then the empty ones from
// the highest number down; the next automatic save goes to the first empty one, else the oldest.
TEST(Catalogue, AutomaticSlotsInAgeOrderAndWhereTheNextSaveGoes) {
    struct Case {
        const char *what;
        std::vector<uint64_t> times; // of VESK1000.SAV on; 0: no file
        std::vector<int32_t> order;  // the game's 1000 + K, oldest first
        int32_t nextAuto;
        int32_t target;
    };
    // nextAuto is a position in the table while target is a slot number. With files in 1000 to
    // 1002, the free slots follow as 1009 down to 1003, so the lowest free number, 1003, stands at
    // position 9. With ten files there is no free slot, and the oldest, 1002 written at 100, is
    // taken from position 0.
    const Case cases[] = {
        {"no files at all", {}, {1009, 1008, 1007, 1006, 1005, 1004, 1003, 1002, 1001, 1000}, 9, 1000},
        {"three files fill in number order",
         {100, 200, 300},
         {1000, 1001, 1002, 1009, 1008, 1007, 1006, 1005, 1004, 1003},
         9,
         1003},
        {"all ten files: the oldest is replaced",
         {500, 900, 100, 700, 300, 800, 200, 1000, 400, 600},
         {1002, 1006, 1004, 1008, 1000, 1009, 1003, 1005, 1001, 1007},
         0,
         1002},
    };
    for (const Case &c : cases) {
        Scan scan;
        for (size_t i = 0; i < c.times.size(); ++i)
            if (c.times[i]) scan.automatic[i] = saved(c.times[i]);
        const SlotCatalogue catalogue = scan.build();
        EXPECT_EQ(autoSlotNumbers(catalogue), c.order) << c.what;
        EXPECT_EQ(catalogue.nextAuto, c.nextAuto) << c.what;
        EXPECT_EQ(saveTargetSlot(-1, catalogue), c.target) << c.what;
        // No manual files in any of them.
        for (const SlotEntry &e : catalogue.manualSlots) {
            EXPECT_EQ(e.inUse, 0) << c.what;
            EXPECT_STREQ(e.label, "") << c.what;
            EXPECT_EQ(e.fileTime, kNoFileTime) << c.what;
        }
        EXPECT_EQ(catalogue.newestManual, -1) << c.what;
        // Each entry is its own file's: in use, its local time and its label, which host
        // functions 11 to 13 read by the game's number.
        for (int32_t k = 0; k < 10; ++k) {
            const SlotEntry &e = catalogue.autoSlots[k];
            // Position k says nothing about which file an entry describes, so the file is found
            // through slotNumber. Rows with fewer than ten times count the rest as no file.
            const size_t file = size_t(e.slotNumber - 1000);
            const uint64_t time = file < c.times.size() ? c.times[file] : 0;
            EXPECT_EQ(e.inUse, time ? 1 : 0) << c.what << ": " << k;
            if (!time) {
                // The label functions read 1000 + k as position k, not as the file of that number.
                // An entry that is not in use answers null, not an empty string.
                EXPECT_EQ(slotLabelText(1000 + k, catalogue), nullptr) << c.what << ": " << k;
                continue;
            }
            // The entry shows the local time, which saved sets to the write time plus 1. Storing
            // the write time by mistake would fail here.
            EXPECT_EQ(e.fileTime, time + 1) << c.what << ": " << k;
            EXPECT_STREQ(slotLabelText(1000 + k, catalogue), e.label) << c.what << ": " << k;
            for (int32_t j = 0; j < k; ++j)
                if (catalogue.autoSlots[j].inUse) {
                    EXPECT_STRNE(catalogue.autoSlots[j].label, e.label) << c.what;
                }
        }
    }
}

// Slot 1004 at time 10 comes first, then 1006 before 1002 at the shared time 50, then the empty
// slots from 1009 down. This tie rule holds for files this run did not write; its own saves stand
// in the order they were made.
TEST(Catalogue, EqualTimesPutTheHigherSlotFirst) {
    Scan scan;
    scan.automatic[2] = saved(50);
    scan.automatic[6] = saved(50);
    scan.automatic[4] = saved(10);
    const SlotCatalogue c = scan.build();
    EXPECT_EQ(autoSlotNumbers(c), (std::vector<int32_t>{1004, 1006, 1002, 1009, 1008, 1007, 1005, 1003, 1001, 1000}));
}

TEST(Catalogue, NewestManualSlotIsTheLatestWriteAndEqualTimesKeepTheLower) {
    Scan scan;
    scan.manual[2] = saved(300);
    scan.manual[5] = saved(400);
    scan.manual[7] = saved(400);
    scan.manual[1] = saved(100);
    // Slot 5 is met before slot 7 with the same time 400, and an equal time does not displace it.
    // Slot 9 at 401 is strictly later and does.
    EXPECT_EQ(scan.build().newestManual, 5);
    scan.manual[9] = saved(401);
    EXPECT_EQ(scan.build().newestManual, 9);
}

TEST(Catalogue, AFileShorterThanItsHeaderHoldsNoSaveButMayBeNewest) {
    Scan scan;
    scan.manual[1] = saved(100);
    scan.manual[4] = saved(200, 1, 0x5EED, 10);
    const SlotCatalogue c = scan.build();
    EXPECT_EQ(c.manualSlots[4].inUse, 0);
    EXPECT_STREQ(c.manualSlots[4].label, "");
    EXPECT_EQ(c.manualSlots[4].fileTime, 201u) << "keeps its time";
    // The newest slot is chosen by time alone, so slot 4 wins with 200 over 100 although it holds
    // no save. The answer is therefore no promise that the slot can be loaded; restartTargetSlot
    // makes that check itself and refuses 4.
    EXPECT_EQ(c.newestManual, 4);
    EXPECT_EQ(c.manualSlots[1].inUse, 1);
    EXPECT_EQ(restartTargetSlot(4, false, c), -1);
    EXPECT_EQ(restartTargetSlot(1, false, c), 1);
}

// A file another program holds at the scan: its time comes from its attributes, so it keeps
// its place in the age order, its label and its use; only the mark waits for a later scan.
TEST(Catalogue, AHeldFileIsInUseWithItsTime) {
    Scan scan;
    for (int i = 0; i < 10; ++i) scan.automatic[i] = saved(100 * uint64_t(i + 1), 500);
    // The value 500 is over the limit for a star, so a label with a space shows that the header
    // was not used. The time 50 lies before the 100 to 1000 of the other files and must put slot
    // 1003 first.
    SlotProbe held = saved(50, 500); // the oldest
    held.held = true;
    // No header bytes at all would make an ordinary file count as holding no save, as the ten-byte
    // one does. The held flag has to be looked at before the header length, or a file that is
    // merely busy would appear empty.
    held.headerBytes = 0;
    scan.automatic[3] = held;
    scan.manual[2] = held;
    const SlotCatalogue c = scan.build();
    EXPECT_EQ(c.manualSlots[2].inUse, 1);
    EXPECT_EQ(c.manualSlots[2].label[0], ' ') << "its mark is not read yet";
    EXPECT_EQ(c.newestManual, 2);
    EXPECT_TRUE(probeHoldsSave(held));
    EXPECT_EQ(c.autoSlots[0].slotNumber, 1003) << "the oldest stays the oldest";
    EXPECT_EQ(c.autoSlots[0].inUse, 1);
    EXPECT_EQ(c.nextAuto, 0);
    EXPECT_EQ(restartTargetSlot(2, false, c), 2);
    // Whole and readable: the header decides.
    EXPECT_TRUE(probeHoldsSave(saved(10)));
    EXPECT_FALSE(probeHoldsSave(saved(10, 1, 0x5EED, 10)));
    EXPECT_FALSE(probeHoldsSave(missing()));
}

TEST(Catalogue, LabelsCarryTheMarkAndTheDate) {
    struct Case {
        int32_t value;
        uint32_t seed;
        const char *label;
    };
    // t = 30507: month 1 + 3 % 12 = 4, day 1 + 305 % 28 = 26, hour 508 % 24 = 4, minute 27.
    const Case cases[] = {
        {100, 0x5EED, "  2024/04/26 04:27"},  {101, 0x5EED, "* 2024/04/26 04:27"}, {-5, 0x5EED, "  2024/04/26 04:27"},
        {INT32_MIN, 7, "  2024/04/26 04:27"}, {250, 0, "* 2024/04/26 04:27"}, // seed 0: the header is read as stored
    };
    for (const Case &c : cases) {
        Scan scan;
        scan.manual[0] = saved(30507, c.value, c.seed);
        EXPECT_STREQ(scan.build().manualSlots[0].label, c.label) << c.value;
    }
}

TEST(Catalogue, LabelPrintsTheYearInFull) {
    // The year is padded to two digits but not cut, so 5 prints as 05 and 30827 with five digits.
    // That longest label has 19 characters, so kLabelCapacity must be at least 20 to hold the
    // closing NUL.
    char out[kLabelCapacity];
    formatSlotLabel('*', {5, 12, 31, 23, 59}, out);
    EXPECT_STREQ(out, "* 05/12/31 23:59");
    formatSlotLabel(' ', {30827, 1, 2, 3, 4}, out);
    EXPECT_STREQ(out, "  30827/01/02 03:04");
    EXPECT_EQ(slotMark(100), ' ');
    EXPECT_EQ(slotMark(101), '*');
    EXPECT_EQ(slotMark(-5), ' ');
}

TEST(Catalogue, LabelAnswers) {
    Scan scan;
    scan.manual[3] = saved(5);
    const SlotCatalogue c = scan.build();
    ASSERT_NE(slotLabelText(3, c), nullptr);
    EXPECT_EQ(std::string(slotLabelText(3, c)), c.manualSlots[3].label);
    // Two kinds of number answer null: 0 and 1000 name real places that are empty, and the others
    // lie outside both ranges. The ranges must be checked before any array is indexed, as -1 and
    // INT32_MIN show.
    for (int32_t n : {0, 10, 999, -1, 1000, 1010, INT32_MIN}) EXPECT_EQ(slotLabelText(n, c), nullptr) << n;
}

TEST(Catalogue, LoadRequestsNameTheCommand) {
    Scan scan;
    scan.automatic[5] = saved(10); // 1005 is the oldest
    const SlotCatalogue c = scan.build();
    struct Case {
        int32_t n;
        LoadRequestKind kind;
        int32_t index;
    };
    // The index is that of the file, not the position asked for. Slot 1005 is the only file, so
    // 1000 gives 5, 1001 gives 9 for the first of the empty slots, and 1009 gives 0 for the last.
    // An empty slot still yields its command; only numbers outside the ranges lead to the title.
    const Case cases[] = {
        {0, LoadRequestKind::manual, 0},       {9, LoadRequestKind::manual, 9},
        {1000, LoadRequestKind::automatic, 5}, {1001, LoadRequestKind::automatic, 9},
        {1009, LoadRequestKind::automatic, 0}, {10, LoadRequestKind::title, 0},
        {-1, LoadRequestKind::title, 0},       {999, LoadRequestKind::title, 0},
        {1010, LoadRequestKind::title, 0},
    };
    for (const Case &k : cases) {
        const LoadRequest r = slotLoadRequest(k.n, c);
        EXPECT_EQ(r.kind, k.kind) << k.n;
        if (k.kind != LoadRequestKind::title) {
            EXPECT_EQ(r.index, k.index) << k.n;
        }
    }
}

TEST(Catalogue, SaveTargets) {
    const SlotCatalogue c = Scan().build();
    struct Case {
        int32_t n, slot;
    };
    // Manual numbers come back as they are, in use or not, and -1 asks for the automatic slot,
    // which is 1000 when there are no files. Naming an automatic slot directly is refused, so 1000
    // and 1003 give -1 and the rotation cannot be bypassed.
    const Case cases[] = {{0, 0}, {9, 9}, {-1, 1000}, {10, -1}, {1003, -1}, {1000, -1}, {-2, -1}, {INT32_MAX, -1}};
    for (const Case &k : cases) EXPECT_EQ(saveTargetSlot(k.n, c), k.slot) << k.n;
    // Before the first scan no automatic slot is known.
    const SlotCatalogue empty{};
    EXPECT_EQ(saveTargetSlot(-1, empty), -1);
}

// Question 0 hands back the newest manual slot and question 1 the last argument unchanged, even
// when that is -1. Other questions give -1, which the arguments 4 and 7 make easy to tell from a
// value passed through.
TEST(Catalogue, StatusAnswers) {
    EXPECT_EQ(slotStatusValue(0, 4, 1002), 4);
    EXPECT_EQ(slotStatusValue(1, 4, 1002), 1002);
    EXPECT_EQ(slotStatusValue(1, 4, -1), -1);
    for (int32_t n : {2, -1, 100, INT32_MIN}) EXPECT_EQ(slotStatusValue(n, 4, 7), -1) << n;
}

// The rotation follows what this run saved, then file times: the clock may have gone back, or the
// file system may keep times too coarse to tell saves apart.
TEST(Catalogue, TheRotationPutsThisRunsSavesAfterEveryOtherFile) {
    struct Case {
        const char *what;
        std::vector<std::pair<int32_t, uint64_t>> files; // slot, file time
        std::vector<int32_t> blocked;
        std::vector<int32_t> written; // by this run, in order
        std::vector<int32_t> positions;
        int32_t target;
    };
    // Positions run in four groups: blocked names from the highest number down, files of earlier
    // runs by time, this run's files by their last write, then free slots from the highest down. A
    // slot written twice counts by its second write: after 1000 to 1009 and 1000 again, slot 1001
    // is the oldest and the next target. A write whose file has gone or whose name is blocked no
    // longer affects the place.
    const Case cases[] = {
        {"saves of this run are newer than files dated ahead",
         {{1000, 5},
          {1001, 5},
          {1002, 6},
          {1003, 1003},
          {1004, 1004},
          {1005, 1005},
          {1006, 1006},
          {1007, 1007},
          {1008, 1008},
          {1009, 1009}},
         {},
         {1001, 1000, 1002},
         {1003, 1004, 1005, 1006, 1007, 1008, 1009, 1001, 1000, 1002},
         1003},
        {"equal times of this run's saves stand in the order they were made",
         {{1000, 7}, {1001, 7}, {1002, 7}, {1003, 7}, {1004, 7}, {1005, 7}, {1006, 7}, {1007, 7}, {1008, 7}, {1009, 7}},
         {},
         {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1000},
         {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1000},
         1001},
        {"files of earlier runs keep their times and ties",
         {{1002, 50}, {1006, 50}, {1004, 10}, {1001, 3}},
         {},
         {1001},
         {1004, 1006, 1002, 1001, 1009, 1008, 1007, 1005, 1003, 1000},
         1000},
        {"a slot this run wrote whose file has gone is free again",
         {{1001, 4}},
         {},
         {1000, 1001},
         {1001, 1009, 1008, 1007, 1006, 1005, 1004, 1003, 1002, 1000},
         1000},
        {"a blocked name is passed over while slots are free",
         {},
         {1000},
         {},
         {1000, 1009, 1008, 1007, 1006, 1005, 1004, 1003, 1002, 1001},
         1001},
        {"blocked names stand before the files, free slots after them",
         {{1001, 5}},
         {1003, 1000},
         {1001},
         {1003, 1000, 1001, 1009, 1008, 1007, 1006, 1005, 1004, 1002},
         1002},
        {"without a free slot the oldest file goes, never a blocked name, and the newest is last",
         {{1001, 9}, {1002, 9}, {1003, 9}, {1004, 9}, {1005, 9}, {1006, 9}, {1007, 9}, {1008, 9}, {1009, 2}},
         {1000},
         {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008},
         {1000, 1009, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008},
         1009},
        {"a name this run wrote that is blocked since is passed over",
         {{1001, 9}},
         {1000},
         {1000, 1001},
         {1000, 1001, 1009, 1008, 1007, 1006, 1005, 1004, 1003, 1002},
         1002},
        {"all ten blocked: no automatic save",
         {},
         {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009},
         {},
         {1009, 1008, 1007, 1006, 1005, 1004, 1003, 1002, 1001, 1000},
         -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Scan scan;
        for (const auto &[slot, time] : k.files) scan.probe(slot) = saved(time);
        // Blocked names are set after the files and replace whatever probe stood there, so a slot
        // listed in both would end up blocked.
        for (int32_t slot : k.blocked) scan.probe(slot) = blockedName();
        // Noting a write records the slot number only and leaves the probe alone. That is what
        // lets a row claim a write to a slot whose file is missing or blocked at the scan.
        for (int32_t slot : k.written) noteRunWrite(scan.writes, slot);
        const SlotCatalogue c = scan.build();
        EXPECT_EQ(autoSlotNumbers(c), k.positions);
        EXPECT_EQ(saveTargetSlot(-1, c), k.target);
        for (int32_t slot : k.blocked) EXPECT_EQ(restartTargetSlot(slot, false, c), -1) << slot;
    }
    EXPECT_FALSE(probeHoldsSave(blockedName())) << "no save, so no overwrite question";
}

// Automatic saves made one after another, each stamped with the time the file system gives it:
// where each lands, and that each is the newest afterwards.
TEST(Catalogue, AutomaticSavesGoRoundAllTenSlots) {
    struct Case {
        const char *what;
        std::vector<std::pair<int32_t, uint64_t>> files; // before the first save
        std::vector<int32_t> blocked;
        uint64_t firstTime, step; // of the saves' files
        std::vector<int32_t> landed;
    };
    // With ten files at time 7 from an earlier run, the tie rule makes 1009 the oldest, so saves
    // go down to 1000. By then each slot carries a write of this run, and 1009 is again the
    // oldest. In the row with the clock set back, the save at 100 goes to 1000 but counts as
    // newest, so the next takes 1001 instead of 1000 again.
    const Case cases[] = {
        {"all in one time step of a coarse file system", {}, {}, 7, 0, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007,
                                                                        1008, 1009, 1000, 1001, 1002, 1003, 1004, 1005,
                                                                        1006, 1007, 1008, 1009, 1000, 1001}},
        {"after the clock went back behind ten files",
         {{1000, 900},
          {1001, 901},
          {1002, 902},
          {1003, 903},
          {1004, 904},
          {1005, 905},
          {1006, 906},
          {1007, 907},
          {1008, 908},
          {1009, 909}},
         {},
         100,
         1,
         {1000, 1001, 1002, 1003}},
        {"ten files of one time from an earlier run, then saves of one time",
         {{1000, 7}, {1001, 7}, {1002, 7}, {1003, 7}, {1004, 7}, {1005, 7}, {1006, 7}, {1007, 7}, {1008, 7}, {1009, 7}},
         {},
         7,
         0,
         {1009, 1008, 1007, 1006, 1005, 1004, 1003, 1002, 1001, 1000, 1009, 1008}},
        {"a folder at slot 1000",
         {},
         {1000},
         10,
         1,
         {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1001, 1002}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Scan scan;
        for (const auto &[slot, time] : k.files) scan.probe(slot) = saved(time);
        for (int32_t slot : k.blocked) scan.probe(slot) = blockedName();
        std::vector<int32_t> landed;
        uint64_t time = k.firstTime;
        // Each turn asks for the target, puts a file there and notes the write, in that order.
        // Without the note, saves with equal or earlier times could not be told apart from old
        // files, and the rotation would stick or run backwards.
        for (size_t i = 0; i < k.landed.size(); ++i, time += k.step) {
            const int32_t slot = saveTargetSlot(-1, scan.build());
            landed.push_back(slot);
            // The -1 is already in landed, so the comparison at the end reports it. Stopping here
            // keeps it from being used as an index in probe.
            if (slot < 0) break;
            scan.probe(slot) = saved(time);
            noteRunWrite(scan.writes, slot);
            // The newest file stands last among the files: at position 9 unless names without a
            // file follow it.
            const SlotCatalogue after = scan.build();
            // After the first save into an empty folder, slot 1000 is at position 0 with nine free
            // slots behind it, so the search steps from 9 back to 0. Blocked names stand before
            // the files and do not get in the way.
            int32_t newest = 9;
            while (newest > 0 && after.autoSlots[newest].fileTime == kNoFileTime) --newest;
            EXPECT_EQ(after.autoSlots[newest].slotNumber, slot) << "save " << i;
            EXPECT_EQ(after.autoSlots[newest].inUse, 1) << "save " << i;
            EXPECT_STREQ(slotLabelText(1000 + newest, after), after.autoSlots[newest].label);
        }
        EXPECT_EQ(landed, k.landed);
    }
}

// Host function 14 with 0: the manual slot this run saved last, else the latest file time.
TEST(Catalogue, NewestManualSlotIsThisRunsLastSave) {
    struct Case {
        const char *what;
        std::vector<int32_t> written; // by this run, in order
        std::vector<int32_t> gone, blocked;
        int32_t newest;
    };
    // Slot 2 is dated ahead of the clock, the others at the clock's time.
    const Case cases[] = {
        {"nothing saved by this run: the latest file time", {}, {}, {}, 2},
        {"saved by this run, dated behind a file", {5}, {}, {}, 5},
        {"the last of this run's saves", {5, 3, 7, 3}, {}, {}, 3},
        {"this run's save whose file has gone", {5, 3}, {3}, {}, 5},
        {"this run's save whose name is blocked since", {5}, {}, {5}, 2},
        {"the slot dated ahead saved again by this run", {5, 2}, {}, {}, 2},
        {"numbers outside both ranges are not noted", {5, 10, 999, 1010, -1, INT32_MIN}, {}, {}, 5},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Scan scan;
        scan.manual[2] = saved(900);
        for (int32_t slot : {3, 5, 7}) scan.manual[slot] = saved(100);
        // The writes are noted while the files are still there, and only then do files vanish or
        // become blocked. In the row with 5 and then 3 written and 3 gone, the answer must fall
        // back to 5, this run's earlier save, and not to slot 2 dated 900.
        for (int32_t slot : k.written) noteRunWrite(scan.writes, slot);
        for (int32_t slot : k.gone) scan.manual[slot] = missing();
        for (int32_t slot : k.blocked) scan.manual[slot] = blockedName();
        const SlotCatalogue c = scan.build();
        EXPECT_EQ(c.newestManual, k.newest);
        // A non-zero runWrite marks an entry as saved by this run. The expected side fits these
        // rows only because the one blocked row has no other write left; a row with a blocked slot
        // and a second surviving write would need its own expected value.
        EXPECT_EQ(c.manualSlots[k.newest].runWrite != 0, !k.written.empty() && k.blocked.empty());
        for (int32_t slot : k.blocked) EXPECT_EQ(c.manualSlots[slot].inUse, 0) << slot;
        EXPECT_EQ(slotStatusValue(0, c.newestManual, -1), k.newest);
    }
}

TEST(Catalogue, RestartTargets) {
    Scan scan;
    scan.manual[3] = saved(10);
    scan.automatic[0] = saved(300);
    scan.automatic[1] = saved(100);
    const SlotCatalogue c = scan.build(); // positions: 1001, 1000, 1009, ...
    struct Case {
        int32_t slot;
        bool byPosition;
        int32_t target;
    };
    // The same number can mean two files. By position, 1000 is the oldest entry, slot 1001 written
    // at 100; by its own number it is slot 1000. Position 2 holds the empty 1009, so 1002 fails
    // either way. Manual numbers are looked up directly.
    const Case cases[] = {
        {3, false, 3},      {4, false, -1},   {10, false, -1},     {1000, true, 1001},
        {1001, true, 1000}, {1002, true, -1}, {1000, false, 1000}, {1001, false, 1001},
        {1002, false, -1},  {999, false, -1}, {1010, true, -1},    {-1, false, -1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(restartTargetSlot(k.slot, k.byPosition, c), k.target) << k.slot << k.byPosition;
}

// The by-index test looks at the slot's own file: with slot 1000 removed from outside, the entry
// at position 0 is in use (1001) but slot 1000 is not, and the other way round for position 2.
TEST(Catalogue, AutomaticSlotByIndexMustItselfHoldASave) {
    Scan scan;
    scan.automatic[1] = saved(100);
    scan.automatic[2] = saved(200);
    const SlotCatalogue c = scan.build(); // positions: 1001, 1002, 1009, ..., 1000
    EXPECT_EQ(c.autoSlots[0].inUse, 1);
    // The entry must be searched for by its slotNumber. Indexing autoSlots with the number less
    // 1000 would find 1001 here and accept a slot that has no file.
    EXPECT_EQ(restartTargetSlot(1000, false, c), -1);
    EXPECT_EQ(c.autoSlots[2].inUse, 0);
    EXPECT_EQ(restartTargetSlot(1002, false, c), 1002);
}

TEST(Catalogue, ThumbnailNumbers) {
    Scan scan;
    scan.manual[2] = saved(10);
    scan.automatic[7] = saved(10);
    const SlotCatalogue c = scan.build(); // position 0: 1007
    struct Case {
        int32_t n;
        bool answered;
        int32_t number;
    };
    // Manual slots answer only when in use, so 5 gives nothing. Automatic numbers are turned from
    // position into slot number even for an empty entry: 1001 gives 1009, which has no file.
    // Numbers outside both ranges pass through unchanged, -1 included.
    const Case cases[] = {
        {2, true, 2},   {5, false, 0},        {1000, true, 1007}, {1001, true, 1009},
        {42, true, 42}, {12345, true, 12345}, {-1, true, -1},
    };
    for (const Case &k : cases) {
        // No row expects -999, so an answer of true that leaves the number unwritten fails the
        // comparison below.
        int32_t number = -999;
        EXPECT_EQ(thumbnailNumber(k.n, c, &number), k.answered) << k.n;
        if (k.answered) {
            EXPECT_EQ(number, k.number) << k.n;
        }
    }
}

// The exchange pass that the age order is defined by, written out as a check on the sort.
void exchangePass(SlotEntry e[10], int32_t order[10]) {
    for (int i = 0; i < 9; ++i) {
        for (int j = i; j < 10; ++j) {
            // Equal times are exchanged too, and this is what puts the higher slot first. Three
            // equal entries a b c become b a c, then c a b, and in the second pass c b a.
            // Comparing with a plain greater-than would leave ties in another order.
            if (!(e[i].fileTime < e[j].fileTime)) {
                std::swap(e[i], e[j]);
                std::swap(order[i], order[j]);
            }
        }
    }
}

TEST(Catalogue, AgeOrderAgreesWithTheExchangePass) {
    // The fixed seed makes each run test the same tables. The generator's raw output is used with
    // a remainder because the standard fixes that sequence, while the library's distributions may
    // differ between implementations.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        SlotEntry a[10], b[10];
        int32_t oa[10], ob[10];
        for (int i = 0; i < 10; ++i) {
            a[i] = SlotEntry{};
            const unsigned pick = random() % 4;
            // There are only six possible values for ten entries, so each round is certain to
            // contain ties. About a quarter of the entries have no file. The write marks stay as
            // SlotEntry sets them, so only the order by time is compared here.
            a[i].fileTime = pick == 0 ? kNoFileTime : random() % 5; // many ties
            a[i].slotNumber = 1000 + i;
            oa[i] = i;
            b[i] = a[i];
            ob[i] = i;
        }
        orderAutoSlots(a, oa);
        exchangePass(b, ob);
        for (int k = 0; k < 10; ++k) {
            ASSERT_EQ(a[k].slotNumber, b[k].slotNumber) << "round " << round << " position " << k;
            // Both order arrays started as 0 to 9 and must have followed their entries through the
            // sort. A sort that moved the entries alone would pass the line above and fail here.
            ASSERT_EQ(oa[k], ob[k]);
        }
    }
}

} // namespace
