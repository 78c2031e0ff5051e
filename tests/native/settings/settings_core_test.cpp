// The settings' file layout, validation and sound-status word, as tables of cases.
#include "host/settings/settings_core.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/engine/command_numbers.h"

namespace {

// Each test runs a table of cases through one or two functions of the settings code and prints the
// failing row's values. kTable is the shared input: its row order gives both the index
// settingIndex returns and the place of each value in the file, and the row with a null key ends
// it. The path followed is bytes to raw values (storedValue, storedSetting), raw values to valid
// options (validateOptions, decodeSettingsImage), and options to a sound-status word
// (startSoundStatus), which music and voice commands then change. The last test covers which
// screen or depth request gets posted.
const SettingsEntry kTable[] = {
    {"ScreenMode", 40031}, {"BGM", 40011}, {"Voice", 40022}, {"BytesPerPixel", 32}, {nullptr, 0},
};

// Writes the lowest byte first whatever the machine's own byte order, so the test's image does not
// depend on the encoder it checks.
void storeLittle(uint8_t *p, uint32_t v) {
    for (int b = 0; b < 4; ++b) p[b] = uint8_t(v >> (8 * b));
}

TEST(SettingsTable, FindsKeysExactly) {
    struct Case {
        const char *key;
        int32_t index;
    };
    const Case cases[] = {
        {"ScreenMode", 0}, {"BGM", 1}, {"Voice", 2}, {"BytesPerPixel", 3},   {"screenmode", -1},
        {"BGM ", -1},      {"BG", -1}, {"", -1},     {"BytesPerPixels", -1}, {nullptr, -1},
    };
    // The last row's key is null, so the message puts a text in its place.
    for (const Case &c : cases) EXPECT_EQ(settingIndex(kTable, c.key), c.index) << (c.key ? c.key : "(null)");
}

TEST(SettingsFile, MissingBytesReadAsAllBitsSet) {
    const uint8_t bytes[4] = {0x40, 0x9C, 0x00, 0x00}; // 40000
    struct Case {
        size_t count;
        int32_t value;
    };
    // Bytes that are missing count as 0xFF, not 0. With two bytes, 40 9C becomes 0xFFFF9C40, and
    // with none the result is 0xFFFFFFFF, which is -1. A short value therefore comes out negative
    // and can't pass for a valid option.
    const Case cases[] = {
        {4, 40000}, {3, int32_t(0xFF009C40)}, {2, int32_t(0xFFFF9C40)}, {1, int32_t(0xFFFFFF40)}, {0, -1},
    };
    for (const Case &c : cases) EXPECT_EQ(storedValue(bytes, c.count), c.value) << c.count;
    const uint8_t negative[4] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(storedValue(negative, 4), -2);
}

TEST(SettingsFile, SixteenLittleEndianBytesInTableOrder) {
    uint8_t out[kSettingsFileSize];
    // Filled with a value that is not expected anywhere, so a byte encodeSettings leaves unwritten
    // fails the comparison. The upper zero bytes of each value would otherwise match by luck.
    memset(out, 0xAA, sizeof out);
    encodeSettings(kTable, out);
    // 40031 is 0x9C5F and is stored as 5F 9C 00 00; the depth of 32 is the last four bytes.
    const uint8_t want[kSettingsFileSize] = {0x5F, 0x9C, 0, 0, 0x4B, 0x9C, 0, 0, 0x56, 0x9C, 0, 0, 32, 0, 0, 0};
    EXPECT_EQ(memcmp(out, want, sizeof want), 0);
    // Each value reads back whole.
    for (size_t i = 0; i < kSettingsCount; ++i) EXPECT_EQ(storedValue(out + 4 * i, 4), kTable[i].value);

    // Other keys encode just as well: the place in the file comes from the row's position, not
    // from its name.
    const SettingsEntry negative[] = {{"a", -1}, {"b", INT32_MIN}, {"c", 0}, {"d", 1}, {nullptr, 0}};
    encodeSettings(negative, out);
    EXPECT_EQ(storedValue(out, 4), -1);
    EXPECT_EQ(storedValue(out + 4, 4), INT32_MIN);
}

TEST(SettingsFile, ImagesOfEverySizeDecode) {
    uint8_t file[kSettingsFileSize + 4];
    encodeSettings(kTable, file);
    storeLittle(file + kSettingsFileSize, 40030); // bytes past the four options mean nothing
    struct Case {
        size_t size;
        // Raw values, before validation; the options column holds what is left after it.
        int32_t stored[4]; // options 0..3 as read
        Options options;
    };
    // The 6-byte row cuts the second value in half: 4B 9C is completed to 0xFFFF9C4B, which is no
    // music mode, so the option falls back to 40010 while the whole first value is kept.
    const Case cases[] = {
        {0, {-1, -1, -1, -1}, {40030, 40010, 40020, 16}},
        {6, {40031, int32_t(0xFFFF9C4B), -1, -1}, {40031, 40010, 40020, 16}},
        {8, {40031, 40011, -1, -1}, {40031, 40011, 40020, 16}},
        {16, {40031, 40011, 40022, 32}, {40031, 40011, 40022, 32}},
        {20, {40031, 40011, 40022, 32}, {40031, 40011, 40022, 32}},
    };
    for (const Case &c : cases) {
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(storedSetting(file, c.size, i), c.stored[i]) << c.size << " " << i;
        const Options o = decodeSettingsImage(file, c.size);
        EXPECT_EQ(o.screenMode, c.options.screenMode) << c.size;
        EXPECT_EQ(o.bgmMode, c.options.bgmMode) << c.size;
        EXPECT_EQ(o.voiceMode, c.options.voiceMode) << c.size;
        EXPECT_EQ(o.colorDepth, c.options.colorDepth) << c.size;
    }
    // No fifth option, whatever the file holds.
    EXPECT_EQ(storedSetting(file, sizeof file, 4), -1);
    // An index below 0 gets the same answer as one past the end, -1, which is also what a missing
    // value reads as.
    EXPECT_EQ(storedSetting(file, sizeof file, -1), -1);
}

// The file is written only when it would hold something else: what it holds is not known (no
// file, a short or long one, a failed write) or its bytes differ from the table's.
TEST(SettingsFile, WrittenOnlyWhenItWouldChange) {
    uint8_t same[kSettingsFileSize + 1];
    encodeSettings(kTable, same);
    same[kSettingsFileSize] = 0x41;
    uint8_t other[kSettingsFileSize];
    encodeSettings(kTable, other);
    other[9] ^= 1; // the voice differs in one bit
    struct Case {
        const char *what;
        StoredSettings stored;
        bool changes;
    };
    const Case cases[] = {
        {"read as the table", storedSettingsOf(same, kSettingsFileSize), false},
        {"read with another value", storedSettingsOf(other, kSettingsFileSize), true},
        {"no file", storedSettingsOf(same, 0), true},
        {"a short file", storedSettingsOf(same, kSettingsFileSize - 1), true},
        {"a longer file", storedSettingsOf(same, kSettingsFileSize + 1), true},
        {"written", storedSettingsAfterWrite(kTable, true), false},
        {"a failed write", storedSettingsAfterWrite(kTable, false), true},
    };
    for (const Case &c : cases) EXPECT_EQ(settingsWouldChange(kTable, c.stored), c.changes) << c.what;
    // What was written stands for the table of that moment, not for a later one.
    const StoredSettings written = storedSettingsAfterWrite(kTable, true);
    SettingsEntry changed[5];
    memcpy(changed, kTable, sizeof changed);
    changed[1].value = 40010;
    EXPECT_TRUE(settingsWouldChange(changed, written));
    changed[1].value = 40011;
    EXPECT_FALSE(settingsWouldChange(changed, written));
}

TEST(Options, ValidatedWithDefaults) {
    struct Case {
        int32_t screen, bgm, voice, depth;
        Options want;
        uint32_t status;
    };
    // In the status word, music 40010 sets bits 28 and 0, voice 40020 sets bit 2, and bit 1 is set
    // in every row. So 40010 with 40020 gives 0x10000007, and 40011 with 40020 gives 0x00000006.
    const Case cases[] = {
        // No file: every value missing.
        {-1, -1, -1, -1, {40030, 40010, 40020, 16}, 0x10000007},
        // An 8-byte file: the first two kept, the others defaulted.
        {40031, 40011, -1, -1, {40031, 40011, 40020, 16}, 0x00000006},
        // A stored screen mode of 40032 (the colour-depth command) is no screen mode.
        {40032, 40010, 40021, 32, {40030, 40010, 40021, 32}, 0x10000003},
        // A stored depth of 24 becomes 16.
        {40030, 40010, 40020, 24, {40030, 40010, 40020, 16}, 0x10000007},
        {40030, 40011, 40022, 32, {40030, 40011, 40022, 32}, 0x00000002},
        {40030, 40011, 40020, 16, {40030, 40011, 40020, 16}, 0x00000006},
        // Neighbours of the valid values.
        {40029, 40009, 40019, 15, {40030, 40010, 40020, 16}, 0x10000007},
        {40033, 40012, 40023, 33, {40030, 40010, 40020, 16}, 0x10000007},
        {0, 0, 0, 0, {40030, 40010, 40020, 16}, 0x10000007},
        {INT32_MIN, INT32_MAX, 40022, 8, {40030, 40010, 40022, 16}, 0x10000003},
    };
    for (const Case &c : cases) {
        const Options got = validateOptions(c.screen, c.bgm, c.voice, c.depth);
        EXPECT_EQ(got.screenMode, c.want.screenMode) << c.screen;
        EXPECT_EQ(got.bgmMode, c.want.bgmMode) << c.bgm;
        EXPECT_EQ(got.voiceMode, c.want.voiceMode) << c.voice;
        EXPECT_EQ(got.colorDepth, c.want.colorDepth) << c.depth;
        // The status is taken from the validated options, so a bad stored music value counts as
        // its default, music on.
        EXPECT_EQ(startSoundStatus(got), c.status) << c.bgm << " " << c.voice;
    }
}

TEST(SoundStatus, MusicAndVoiceCommands) {
    // Started with music off and voice 2: bit 1 alone; music on sets 28 and 0; off clears 0 only.
    struct Step {
        // Chooses the function for the step: the music one when true, the voice one when false.
        bool music;
        int32_t command;
        uint32_t want;
    };
    // The steps form a chain, each starting from the status the one before it left, so their order
    // matters. Bit 28 stays set once music has been on: 0x10000003 becomes 0x10000002. Voice 1
    // sets bit 2; voices 2 and 3 clear it.
    const Step steps[] = {
        {true, CMD_BGM_ON, 0x10000003},   {true, CMD_BGM_OFF, 0x10000002},  {true, CMD_BGM_OFF, 0x10000002},
        {false, CMD_VOICE_1, 0x10000006}, {false, CMD_VOICE_1, 0x10000006}, {false, CMD_VOICE_3, 0x10000002},
        {false, CMD_VOICE_2, 0x10000002}, {true, CMD_BGM_ON, 0x10000003},   {false, CMD_VOICE_1, 0x10000007},
    };
    uint32_t status = startSoundStatus(validateOptions(40030, 40011, 40021, 16));
    EXPECT_EQ(status, 2u);
    for (const Step &s : steps) {
        status = s.music ? soundStatusAfterMusic(status, s.command) : soundStatusAfterVoice(status, s.command);
        EXPECT_EQ(status, s.want) << s.command;
    }
    // Other bits pass through untouched.
    EXPECT_EQ(soundStatusAfterMusic(0xF0F0F0F0, CMD_BGM_OFF), 0xF0F0F0F0u);
    EXPECT_EQ(soundStatusAfterMusic(0xFFFFFFFF, CMD_BGM_OFF), 0xFFFFFFFEu);
    // Only bit 2 goes: the last digit F becomes B.
    EXPECT_EQ(soundStatusAfterVoice(0xFFFFFFFF, CMD_VOICE_2), 0xFFFFFFFBu);
}

TEST(HostRequests, ScreenAndDepth) {
    struct ScreenCase {
        int32_t wanted, mode;
        bool queued;
        int32_t posts; // the mode posted, 0 for none
    };
    const ScreenCase screen[] = {
        {0, 40031, false, 40030},
        {1, 40030, false, 40031},
        {0, 40030, false, 0},
        {1, 40031, false, 0},
        {2, 40030, false, 0},
        {2, 40031, false, 0},
        {-1, 40031, false, 0},
        // Behind requests still on their way, a request for the current mode is posted too, so
        // that it is the last one handled.
        {1, 40030, true, 40031},
        {0, 40030, true, 40030},
        {1, 40031, true, 40031},
        {2, 40030, true, 0},
    };
    for (const ScreenCase &c : screen)
        EXPECT_EQ(screenRequestTarget(c.wanted, c.mode, c.queued), c.posts)
            << c.wanted << " " << c.mode << " " << c.queued;
    // The screen command: a request's mode as it says, a maximise's full screen, the menu's toggle
    // otherwise.
    const int32_t command[][3] = {
        {0, 40030, 40031},
        {0, 40031, 40030},
        {40031, 40031, 40031},
        {40031, 40030, 40031},
        {40030, 40030, 40030},
        {40030, 40031, 40030},
        {1, 40030, 40031},
        {40032, 40031, 40030},
        // A maximise asks for full screen: a second one changes nothing.
        {kScreenFullForMaximise, 40030, 40031},
        {kScreenFullForMaximise, 40031, 40031},
    };
    for (const auto &c : command) EXPECT_EQ(screenCommandTarget(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    struct DepthCase {
        int32_t wanted, depth;
        bool posts;
    };
    const DepthCase depth[] = {
        {32, 16, true}, {16, 32, true}, {16, 16, false}, {32, 32, false}, {24, 16, false}, {0, 16, false},
    };
    for (const DepthCase &c : depth)
        EXPECT_EQ(depthRequestPosts(c.wanted, c.depth), c.posts) << c.wanted << " " << c.depth;
}

} // namespace
