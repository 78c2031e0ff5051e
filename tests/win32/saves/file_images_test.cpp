// The save files byte for byte against fixed images made from the documented formats by
// fixtures/make_save_images.py, which shares no code with the host: a writer and its reader
// that changed together fail here. The clock that seeds the scrambling is fixed through its seam.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "host/engine/lifecycle.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/saves/saves.h"
#include "tests/win32/saves/saves_fixture.h"

namespace {

// Saves known values through the host and compares the files with stored images, then feeds the
// same images to the loaders and compares what reaches the fake engine. Each direction is thus
// checked against the image and not against the other. The value builders below must give the
// values the images were made from, and the clock has to be fixed while a file is written, since
// its value ends up in the bytes.
constexpr DWORD kClock = 0x12345678; // CLOCK of make_save_images.py

DWORD WINAPI fixedClock() {
    return kClock;
}

// Fixes the clock for one scope. The destructor puts GetTickCount back, not whatever was set
// before, so these scopes should not be nested.
struct FixedClock {
    FixedClock() { saveClock = fixedClock; }
    ~FixedClock() { saveClock = GetTickCount; }
};

// A missing image reads as empty and is reported by name here; the test still goes on and fails
// its comparison as well.
Bytes image(const char *name) {
    const Bytes bytes = readFileBlock(std::string(VESK_SAVE_IMAGES) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << "no image " << name;
    return bytes;
}

Bytes integerBlock(const std::vector<int32_t> &values) {
    Bytes block;
    // Each variable takes five bytes: the type byte 1, then the value with its lowest byte first.
    // -9 becomes 1, F7, FF, FF, FF.
    for (int32_t v : values)
        block.insert(block.end(), {1, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)});
    return block;
}

// SLOT_VALUES and SYSTEM_VALUES of make_save_images.py.
Bytes slotBlock() {
    return integerBlock({150, -9, 3, 4, 5, 600, -7000, 8, 9, 10});
}
Bytes systemBlock() {
    std::vector<int32_t> values;
    // The values run from -500 to 8935, so both signs and more than one byte are covered.
    for (int32_t i = 0; i < 256; ++i) values.push_back(i * 37 - 500);
    return integerBlock(values);
}
// snapshot_pixel of make_save_images.py.
Bytes patternedSnapshot() {
    return makeSnapshot([](int x, int y, uint8_t *p) {
        p[0] = uint8_t(x * 3 + y);
        p[1] = uint8_t(y * 5 + x / 4);
        p[2] = uint8_t(x ^ y);
    });
}

class FileImages : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        folder.install();
        installFakeEngine();
        window = makeTestWindow();
        startupState.mainWindow = window;
        engineState.engineReady = 1;
    }
    void TearDown() override { DestroyWindow(window); }
    SaveFolder folder;
    HWND window = nullptr;
};

TEST_F(FileImages, ASlotSaveWritesTheDocumentedSlotFileAndThumbnail) {
    fake.give(kSlotFirst, slotBlock());
    fake.snapshot = patternedSnapshot();
    {
        FixedClock clock;
        saveSlot(3, window, SaveOrigin::fromMenu);
    }
    EXPECT_EQ(readFileBlock(folder.path("VESK0003.SAV")), image("slot.sav"));
    EXPECT_EQ(readFileBlock(folder.path("VESK0003.BMP")), image("thumbnail.bmp"));
}

TEST_F(FileImages, TheDocumentedSlotFileLoads) {
    writeFileBlock(folder.path("VESK0003.SAV"), image("slot.sav"));
    // loadPendingSlot takes the slot number from this field, not from its argument.
    slotSaveState.pendingSlot = 3;
    EXPECT_EQ(takeInt(loadPendingSlot(nullptr)), 0);
    ASSERT_EQ(fake.handed.size(), 1u);
    EXPECT_EQ(fake.handed[0].bytes, slotBlock());
}

TEST_F(FileImages, TheSystemSavesWriteTheDocumentedFile) {
    fake.give(0, systemBlock());
    // The second file's 4096 variables start at 256, right after those of the first.
    fake.give(256, integerVariables(4096, 0));
    ASSERT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedNothing) << "no files yet, so they may be written";
    {
        FixedClock clock;
        writeSystemSaves();
    }
    EXPECT_EQ(readFileBlock(folder.path("VESKSYS.SAV")), image("system.sav"));
}

TEST_F(FileImages, TheDocumentedSystemSaveLoads) {
    // Without a VESKSUB.SAV beside it, only one block reaches the engine.
    writeFileBlock(folder.path("VESKSYS.SAV"), image("system.sav"));
    EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedSystemOnly) << "the first file only";
    ASSERT_EQ(fake.handed.size(), 1u);
    EXPECT_EQ(fake.handed[0].bytes, systemBlock());
    EXPECT_EQ(systemSaveState.loadedTrailer, systemSaveState.loadedChecksum)
        << "a plain checksum carries no difference";
}

} // namespace
