// The engine's thread may be in any floating-point mode when it calls the plug-in: x87
// precision cut to 24 bits (what a Direct3D device sets on its thread by default), another
// rounding mode, denormals read and written as zero. The exports that decode run libvorbis in
// the default environment and give the caller's back, so the bytes are the reference's in
// every mode and the caller finds its mode as it left it.
#include <cstdint>

#include "plugin_test.h"

#if defined(__i386__) || defined(__x86_64__)
namespace {

uint16_t x87Control() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}
void setX87Control(uint16_t word) {
    __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
}
uint32_t sseControl() {
    uint32_t word;
    __asm__ volatile("stmxcsr %0" : "=m"(word));
    return word;
}
void setSseControl(uint32_t word) {
    __asm__ volatile("ldmxcsr %0" : : "m"(word) : "memory");
}

// x87: precision in bits 8 and 9 (00: 24 bits), rounding in bits 10 and 11. SSE: rounding in
// bits 13 and 14, denormals are zero bit 6, flush to zero bit 15.
struct FpMode {
    const char *name;
    uint16_t x87Mask, x87Value;
    uint32_t sseMask, sseValue;
};
const FpMode kModes[] = {
    {"x87 24-bit precision", 0x0300, 0x0000, 0, 0},
    {"upward", 0x0C00, 0x0800, 0x6000, 0x4000},
    {"downward", 0x0C00, 0x0400, 0x6000, 0x2000},
    {"toward zero", 0x0C00, 0x0C00, 0x6000, 0x6000},
    {"denormals as zero", 0, 0, 0x8040, 0x8040},
    {"24 bits, toward zero, denormals as zero", 0x0F00, 0x0C00, 0xE040, 0xE040},
};

const FixtureShape kShapes[] = {
    {1, 8000, 1.0, Signal::sine},
    {2, 22050, 1.0, Signal::fullScaleNoise},
    {2, 44100, 1.0, Signal::fullScaleSquare},
    {6, 48000, 0.5, Signal::sine},
};

class FloatingPointModes : public PluginTest {};

TEST_F(FloatingPointModes, DecodeToTheReferenceBytesAndGiveTheCallersModeBack) {
    const uint16_t x87Before = x87Control();
    const uint32_t sseBefore = sseControl();
    for (const FpMode &mode : kModes)
        for (const FixtureShape &shape : kShapes) {
            SCOPED_TRACE(std::string(mode.name) + ", " + describe(shape));
            const Bytes &expected = reference(shape).pcm;
            clearMemoryFiles();
            addMemoryFile("a.ogg", fixture(shape));
            initializeWithMemoryFiles(4, 4096);
            const uint16_t x87Wanted = uint16_t((x87Before & ~mode.x87Mask) | mode.x87Value);
            const uint32_t sseWanted = (sseBefore & ~mode.sseMask) | mode.sseValue;
            setX87Control(x87Wanted);
            setSseControl(sseWanted);
            const int32_t handle = p.open("a.ogg", 0);
            const uint16_t x87AfterOpen = x87Control();
            const uint32_t sseAfterOpen = sseControl();
            Bytes got;
            // Reads of 4096 bytes and of 1 byte: a switch at every call.
            if (handle >= 0) got = readToEnd(handle, 4096);
            const uint16_t x87AfterRead = x87Control();
            const uint32_t sseAfterRead = sseControl() & ~0x3Fu; // the sticky flags aside
            setX87Control(x87Before);
            setSseControl(sseBefore);
            ASSERT_GE(handle, 0);
            p.close(handle);
            p.finalize();
            EXPECT_EQ(x87AfterOpen, x87Wanted) << "Open did not give the x87 mode back";
            EXPECT_EQ(sseAfterOpen & ~0x3Fu, sseWanted & ~0x3Fu) << "Open did not give the SSE mode back";
            EXPECT_EQ(x87AfterRead, x87Wanted) << "Read did not give the x87 mode back";
            EXPECT_EQ(sseAfterRead, sseWanted & ~0x3Fu) << "Read did not give the SSE mode back";
            size_t differing = 0;
            for (size_t i = 0; i < expected.size() && i < got.size(); ++i) differing += expected[i] != got[i];
            EXPECT_EQ(got.size(), expected.size());
            EXPECT_EQ(differing, 0u) << "bytes differ from the reference";
        }
    EXPECT_EQ(x87Control(), x87Before);
}

// One-byte reads switch the environment at every call and still give the same bytes.
TEST_F(FloatingPointModes, OneByteReadsUnder24BitPrecision) {
    const FixtureShape shape{2, 22050, 0.5, Signal::fullScaleNoise};
    const Bytes &expected = reference(shape).pcm;
    addMemoryFile("a.ogg", fixture(shape));
    initializeWithMemoryFiles(4, 4096);
    const uint16_t before = x87Control();
    setX87Control(uint16_t(before & ~0x0300));
    const int32_t handle = p.open("a.ogg", 0);
    Bytes got;
    if (handle >= 0) got = readToEnd(handle, 1);
    const uint16_t after = x87Control();
    setX87Control(before);
    ASSERT_GE(handle, 0);
    p.close(handle);
    EXPECT_EQ(after, uint16_t(before & ~0x0300));
    EXPECT_TRUE(got == expected) << "bytes differ from the reference";
}

} // namespace
#endif
