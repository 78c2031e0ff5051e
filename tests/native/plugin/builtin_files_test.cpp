// The built-in file functions on their own: the plug-in reaches only open with mode 0, read
// and close through its exports, never seek, so their whole contract is checked here on a
// real file.
#include "plugin/builtin_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Calls open, read, seek and close from the built-in table directly on real files in a temporary
// folder. A test keeps the number that open returned and passes it to the other calls. The content
// is patterned so that a byte shows the position it was read from, and the count of open handles
// before and after shows whether a call kept one. On Windows one more test tries to open the same
// file a second time.
const FileFunctions &files = builtinFileFunctions;

// The step 7 is odd, so values repeat only after 256 bytes: 3, 10, 17 and so on. In the 100-byte
// seek file a byte therefore belongs to one position only.
Bytes numberedBytes(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

TEST(BuiltinFiles, OpenReadsByNameWithModeZeroOnly) {
    TempFolder folder;
    const std::string name = folder.write("A.OGG", numberedBytes(10));
    const int handles = openHandleCount();
    // 0x40 has its low bits clear, so a check of those bits alone would let it pass.
    for (int32_t mode : {1, 2, -1, 0x40}) EXPECT_EQ(files.open(name.c_str(), mode), -1) << mode;
    EXPECT_EQ(files.open(folder.pathOf("MISSING.OGG").c_str(), 0), -1);
    EXPECT_EQ(openHandleCount(), handles) << "a refused open holds nothing";

    const int32_t file = files.open(name.c_str(), 0);
    ASSERT_GE(file, 0);
    EXPECT_EQ(openHandleCount(), handles + 1);
    EXPECT_EQ(files.close(file), 0);
    EXPECT_EQ(openHandleCount(), handles);
    EXPECT_EQ(files.close(file), -1) << "closed already";
}

TEST(BuiltinFiles, ReadGivesWhatIsThereAndZeroAtTheEnd) {
    TempFolder folder;
    const Bytes content = numberedBytes(1000);
    const int32_t file = files.open(folder.write("A.OGG", content).c_str(), 0);
    ASSERT_GE(file, 0);
    Bytes got(2000, 0xEE);
    EXPECT_EQ(files.read(file, got.data(), 0), 0);
    EXPECT_EQ(files.read(file, got.data(), -1), -1) << "a negative count reads nothing";
    EXPECT_EQ(files.read(file, got.data(), 300), 300);
    // Only 1000 - 300 = 700 bytes are left, and a short count is a success.
    EXPECT_EQ(files.read(file, got.data() + 300, 1500), 700);
    EXPECT_EQ(memcmp(got.data(), content.data(), content.size()), 0);
    EXPECT_EQ(got[1000], 0xEE);
    EXPECT_EQ(files.read(file, got.data(), 100), 0);
    EXPECT_EQ(files.read(file, got.data(), 100), 0);
    EXPECT_EQ(files.close(file), 0);
    EXPECT_EQ(files.read(file, got.data(), 100), -1) << "a closed handle";
}

TEST(BuiltinFiles, SeekMovesFromStartCurrentOrEndAndRefusesOtherOrigins) {
    TempFolder folder;
    const Bytes content = numberedBytes(100);
    const int32_t file = files.open(folder.write("A.OGG", content).c_str(), 0);
    ASSERT_GE(file, 0);
    // Each step: the move, its result, and the byte that the next read then gives.
    const struct {
        int32_t offset, origin, result;
    } steps[] = {
        {10, 0, 10}, {5, 1, 16},    {-4, 2, 96}, {0, 0, 0},   {-5, 1, -1}, {0, 1, 2},    {7, 3, -1},
        {7, -1, -1}, {-200, 2, -1}, {-1, 0, -1}, {99, 0, 99}, {0, 2, 100}, {-100, 2, 0},
    };
    // Mirrors the file position. The one-byte read after each step advances it: the move to 10
    // leaves 11, so 5 from the current position gives 16. After the move to 0 it is 1, so -5 would
    // land at -4 and is refused.
    int32_t position = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << step.offset << ", origin " << step.origin);
        EXPECT_EQ(files.seek(file, step.offset, step.origin), step.result);
        if (step.result >= 0) position = step.result;
        // A refused move leaves the position where it was.
        uint8_t byte = 0;
        if (position < 100) {
            ASSERT_EQ(files.read(file, &byte, 1), 1);
            EXPECT_EQ(byte, content[size_t(position)]);
            ++position;
        } else {
            // Position 100 is the end itself: moving there is allowed, but nothing can be read.
            EXPECT_EQ(files.read(file, &byte, 1), 0);
        }
    }
    EXPECT_EQ(files.close(file), 0);
}

#if defined(_WIN32)
// Others may read the file while a stream holds it open, nobody may write it.
TEST(BuiltinFiles, AnOpenFileIsSharedForReadingOnly) {
    TempFolder folder;
    const std::string name = folder.write("A.OGG", numberedBytes(10));
    const int32_t file = files.open(name.c_str(), 0);
    ASSERT_GE(file, 0);
    HANDLE reader = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    // This call shares both reading and writing, so a refusal comes from the sharing mode of the
    // handle already open.
    HANDLE writer = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_EQ(files.close(file), 0);
}
#endif

} // namespace
