// The start-up's file and drive look-ups and the save folder, in prefixes set up per case.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "host/engine/lifecycle.h"
#include "host/engine/save_path.h"

namespace {

DWORD WINAPI claimOnce(LPVOID count) {
    if (claimEngine()) InterlockedIncrement(static_cast<volatile LONG *>(count));
    return 0;
}

std::string env(const char *name) {
    const char *value = getenv(name);
    return value ? value : "";
}

bool isFolder(const std::string &path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SaveFolder, FollowsTheWindowsVersion) {
    const std::string expected = env("VESK_EXPECT_SAVE_FOLDER");
    ASSERT_FALSE(expected.empty()) << "run through CTest, which names the expectation";
    fixSaveFolder();
    if (expected == "empty") {
        EXPECT_STREQ(saveFolder, "");
        EXPECT_STREQ(savePath("VESK.ID").text, "VESK.ID");
        return;
    }
    char documents[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE));
    const std::string want = std::string(documents) + "\\メーカー名\\タイトル名\\";
    EXPECT_EQ(std::string(saveFolder), want);
    EXPECT_TRUE(isFolder(std::string(documents) + "\\メーカー名"));
    EXPECT_TRUE(isFolder(want));
    EXPECT_EQ(std::string(savePath("VESK.ID").text), want + "VESK.ID");
}

TEST(MediaDrive, FirstCdromHoldingTheMarker) {
    const std::string expected = env("VESK_EXPECT_DRIVE");
    ASSERT_FALSE(expected.empty()) << "run through CTest, which names the expectation";
    const int32_t want = expected == "none" ? 255 : expected[0];
    EXPECT_EQ(findMediaDrive("VESK04.ID"), want);
    // Another marker is on none of the drives.
    EXPECT_EQ(findMediaDrive("NOSUCH.ID"), 255);
}

TEST(FileExists, OpensForReading) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + "vesk-exists.txt";
    DeleteFileA(path.c_str());
    EXPECT_EQ(fileExists(path.c_str()), 0);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(fileExists(path.c_str()), 1);
    EXPECT_EQ(fileExists(folder), 0); // a folder is no file
    DeleteFileA(path.c_str());
}

TEST(EngineReady, ClaimedOnceUntilReleased) {
    resetEngineState(); // not ready, as the entry leaves it
    EXPECT_FALSE(claimEngine());
    releaseEngine();
    EXPECT_TRUE(claimEngine());
    EXPECT_FALSE(claimEngine());
    EXPECT_EQ(engineState.engineReady, 0);

    // Many threads race for one release: exactly one wins each time.
    for (int round = 0; round < 50; ++round) {
        releaseEngine();
        volatile LONG winners = 0;
        HANDLE threads[8];
        for (HANDLE &thread : threads)
            thread = CreateThread(nullptr, 0, claimOnce, const_cast<LONG *>(&winners), 0, nullptr);
        WaitForMultipleObjects(8, threads, TRUE, INFINITE);
        for (HANDLE thread : threads) CloseHandle(thread);
        ASSERT_EQ(winners, 1);
    }
}

} // namespace
