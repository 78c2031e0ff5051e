// VESK.LOG written for real: the start's lines held until the folder is placed, the size cap with
// its one older copy, and a log that cannot be written, which changes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host/engine/host_log.h"
#include "host/engine/save_failures.h"
#include "host/engine/save_path.h"
#include "tests/harness/files.h"
#include "tests/harness/host_process.h"
#include "tests/harness/temp_folder.h"

namespace {

// A file that is not there counts as 0 bytes, so a caller can't tell it from an empty one.
uint64_t sizeOf(const std::string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit DWORD by 32 is
    // undefined.
    return uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// Gives a whole folder as a set, so a test can compare it with the exact names it expects,
// whatever order the system lists them in. A folder that cannot be listed gives the same empty set
// as an empty one.
std::set<std::string> namesIn(const std::string &folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) names.insert(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The log takes a wide path while the harness has a narrow one; the -1 makes the conversion
// include the closing null.
void placeIn(const TempFolder &folder) {
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, folder.path().c_str(), -1, wide, MAX_PATH);
    placeLog(wide);
}

// An event of about 1000 bytes, numbered.
void logNumbered(int number) {
    LogLine line{};
    logAppend(line, "line ");
    logAppendNumber(line, number);
    logAppend(line, " ");
    // With the number and its label this makes 987 to 989 bytes of text for numbers below 1000,
    // before anything logEvent adds. The 1100 in the size checks is a little more than one such
    // event.
    logAppend(line, std::string(980, 'x').c_str());
    logEvent(line);
}

class HostLogFile : public FreshHostProcess {};

TEST_F(HostLogFile, TheStartsLinesWaitForTheFolderAndGoThereFirst) {
    TempFolder folder("log");
    logText("start: first");
    logText("start: second");
    EXPECT_FALSE(logPlaced());
    EXPECT_FALSE(GetFileAttributesA(folder.file("VESK.LOG").c_str()) != INVALID_FILE_ATTRIBUTES);
    placeIn(folder);
    EXPECT_TRUE(logPlaced());
    logText("after");
    const std::string bytes = readFileBytes(folder.file("VESK.LOG"));
    // The space before and the line end after pin each text to the end of its line, with something
    // written in front of it.
    const size_t first = bytes.find(" start: first\r\n"), second = bytes.find(" start: second\r\n"),
                 after = bytes.find(" after\r\n");
    ASSERT_NE(first, std::string::npos) << bytes;
    ASSERT_NE(second, std::string::npos) << bytes;
    ASSERT_NE(after, std::string::npos) << bytes;
    EXPECT_LT(first, second);
    EXPECT_LT(second, after);
    wchar_t path[MAX_PATH];
    logPath(path);
    // The backslash and VESK.LOG are 9 characters, so this compares just the end of the path.
    EXPECT_EQ(std::wstring(path).substr(std::wstring(path).size() - 9), L"\\VESK.LOG");
}

TEST_F(HostLogFile, AFullLogBecomesTheOneOldCopy) {
    TempFolder folder("log");
    ASSERT_TRUE(folder.write("VESK.LOG.1", "the copy before\r\n"));
    placeIn(folder);
    // Two rotations: the first replaces the copy that was there, the second the first's.
    int number = 0;
    int rotations = 0;
    uint64_t before = 0;
    // A rotation shows only as a size smaller than after the event before. The first round cannot
    // count as one, because nothing is below the starting 0.
    while (rotations < 2) {
        logNumbered(number);
        const uint64_t size = sizeOf(folder.file("VESK.LOG"));
        ASSERT_LE(size, kLogCapacity) << "line " << number;
        if (size < before) {
            ++rotations;
            const std::string old = readFileBytes(folder.file("VESK.LOG.1"));
            EXPECT_EQ(old.find("the copy before"), std::string::npos);
            // A log moves aside only when the next event would not fit, so the old copy lacks less
            // than one event of the cap.
            EXPECT_GT(old.size(), kLogCapacity - 1100) << "the old copy is the full log";
            EXPECT_NE(old.find(" line " + std::to_string(number - 1) + " "), std::string::npos)
                << "the old copy ends with the line before";
            const std::string now = readFileBytes(folder.file("VESK.LOG"));
            // Equal first and last positions mean at most one line; the next check proves that
            // there is one and that it is this one.
            EXPECT_EQ(now.find(" line "), now.rfind(" line ")) << "the new log starts with this line alone";
            EXPECT_NE(now.find(" line " + std::to_string(number) + " "), std::string::npos);
        }
        before = size;
        // Ends the test if no rotation comes, where the loop would otherwise run on.
        ASSERT_LT(++number, 1000) << "the log never moved aside";
    }
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"VESK.LOG", "VESK.LOG.1"}));
}

TEST_F(HostLogFile, AFullLogThatCannotMoveAsideTakesNoMore) {
    TempFolder folder("log");
    // A folder with a file in it stands where the old copy should go, and a file cannot be moved
    // over it.
    ASSERT_TRUE(CreateDirectoryA(folder.file("VESK.LOG.1").c_str(), nullptr));
    ASSERT_TRUE(folder.write("VESK.LOG.1\\inside", "keeps the folder"));
    placeIn(folder);
    // About 297,000 bytes are offered; the two size checks then show that the log filled to its
    // cap and stopped there.
    for (int number = 0; number < 300; ++number) logNumbered(number);
    EXPECT_LE(sizeOf(folder.file("VESK.LOG")), kLogCapacity);
    EXPECT_GT(sizeOf(folder.file("VESK.LOG")), kLogCapacity - 1100);
    EXPECT_EQ(readFileBytes(folder.file("VESK.LOG.1\\inside")), "keeps the folder");
}

// A folder at the log's name: nothing is written, nothing else changes, the caller's last
// error stays, and the saves are written as ever.
TEST_F(HostLogFile, ALogThatCannotBeWrittenChangesNothing) {
    TempFolder folder("log");
    ASSERT_TRUE(CreateDirectoryA(folder.file("VESK.LOG").c_str(), nullptr));
    strcpy(saveFolder, (folder.path() + "\\").c_str());
    // Logged before the folder is placed, so placing must also cope with a held line it cannot
    // write.
    logText("held");
    placeIn(folder);
    // Set after placing, so the check below covers the one logText call between them.
    SetLastError(1234);
    logText("written nowhere");
    EXPECT_EQ(GetLastError(), 1234u);
    const DWORD attributes = GetFileAttributesA(folder.file("VESK.LOG").c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass the directory test below, so it is
    // ruled out first.
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(namesIn(folder.file("VESK.LOG")).empty());
    const ByteSpan part{"settings", 8};
    EXPECT_TRUE(writeSaveFile("VESK.ID", &part, 1));
    EXPECT_EQ(readFileBytes(folder.file("VESK.ID")), "settings");
    EXPECT_EQ(waitingSaveFailures().count, 0u);
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"VESK.ID", "VESK.LOG"}));
}

// A failed save is logged with its file, its step and the system's reason, each time.
TEST_F(HostLogFile, EveryFailedWriteIsLoggedWithItsStep) {
    TempFolder folder("log");
    strcpy(saveFolder, (folder.path() + "\\").c_str());
    placeIn(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.file("VESK0003.SAV").c_str(), nullptr));
    ASSERT_TRUE(folder.write("VESK0003.SAV\\inside", "keeps the folder"));
    const ByteSpan part{"slot", 4};
    EXPECT_FALSE(writeSaveFile("VESK0003.SAV", &part, 1));
    // The same failure again: the log must hold a second entry even though nothing about it is
    // new.
    EXPECT_FALSE(writeSaveFile("VESK0003.SAV", &part, 1));
    const std::string bytes = readFileBytes(folder.file("VESK.LOG"));
    // The match starts after whatever the log puts before the text and ends with the system's
    // error number; 183 is ERROR_ALREADY_EXISTS.
    const std::string expected =
        " save not written: " + folder.file("VESK0003.SAV") +
        "; step folder in the way; a folder of that name is in the way: " + folder.file("VESK0003.SAV") + "; error 183";
    const size_t first = bytes.find(expected);
    ASSERT_NE(first, std::string::npos) << bytes;
    // Searching from one past the first match finds only a second entry.
    EXPECT_NE(bytes.find(expected, first + 1), std::string::npos) << "told once, logged each time: " << bytes;
}

} // namespace
