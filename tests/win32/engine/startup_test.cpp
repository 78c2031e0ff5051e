// The start-up's file and drive look-ups and the save folder, in prefixes set up per case.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "host/engine/game_facts.h"
#include "host/engine/lifecycle.h"
#include "host/engine/save_path.h"
#include "tests/harness/documents_folder.h"
#include "tests/harness/host_process.h"

namespace {

using SaveFolder = FreshHostProcess;
using MediaDrive = FreshHostProcess;
using FileExists = FreshHostProcess;
using EngineReady = FreshHostProcess;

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

TEST_F(SaveFolder, FollowsTheWindowsVersion) {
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

// UTF-16 in the ANSI code page and back, as the A functions convert file names.
std::string ansiOf(const std::wstring &text) {
    char bytes[3 * MAX_PATH + 1] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

std::wstring wideOfAnsi(const std::string &bytes) {
    wchar_t text[MAX_PATH + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, text, MAX_PATH + 1);
    return text;
}

bool isFolderW(const std::wstring &path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const char kBelowDocuments[] = "\\メーカー名\\タイトル名\\";

// Where the saves go for this Windows version, given the Documents folder by the name that
// should reach it: nothing before Vista.
std::string expectedFolder(const std::string &documents) {
    return env("VESK_EXPECT_SAVE_FOLDER") == "empty" ? "" : documents + kBelowDocuments;
}

// A Documents folder whose name the ANSI code page cannot hold (not even by a best fit, which
// names another folder) is reached by its short form, and a file saved through savePath lands
// in the real folder; a name the code page holds is used as it is.
TEST_F(SaveFolder, ADocumentsFolderTheCodePageCannotNameIsTakenByItsShortForm) {
    const std::string expectation = env("VESK_EXPECT_SAVE_FOLDER");
    ASSERT_FALSE(expectation.empty()) << "run through CTest, which names the expectation";
    const UINT codePage = GetACP();
    ASSERT_TRUE(codePage == 932 || codePage == 1252) << codePage;
    struct Case {
        const wchar_t *name;
        bool in932, in1252; // whether the code page holds the name exactly
    };
    const Case cases[] = {
        {L"Docs-한글", false, false},
        {L"ドキュメント", true, false},
        {L"Dokumenté", false, true}, // code page 932 has only the best fit "Dokumente"
        {L"Documents-vesk", true, true},
    };
    const std::wstring profile = profileFolderW();
    ASSERT_FALSE(profile.empty());
    for (const Case &c : cases) {
        SCOPED_TRACE(ansiOf(c.name));
        const DocumentsAt documents(profile + L"\\" + c.name);
        ASSERT_TRUE(documents.ready());
        std::wstring named = documents.folder();
        if (!(codePage == 932 ? c.in932 : c.in1252)) {
            wchar_t shortForm[MAX_PATH] = {};
            ASSERT_GT(GetShortPathNameW(named.c_str(), shortForm, MAX_PATH), 0u);
            named = shortForm;
            ASSERT_EQ(named.find(c.name), std::wstring::npos) << "no short form of its own";
        }
        resetSaveFolder();
        fixSaveFolder();
        EXPECT_EQ(std::string(saveFolder), expectedFolder(ansiOf(named)));
        if (expectation == "empty") continue;
        const ByteSpan part{"saved", 5};
        EXPECT_TRUE(writeFileReplacing(savePath("VESK.ID").text, &part, 1));
        const std::wstring saved = documents.folder() + wideOfAnsi(std::string(kBelowDocuments) + "VESK.ID");
        EXPECT_NE(GetFileAttributesW(saved.c_str()), INVALID_FILE_ATTRIBUTES) << "not saved in the Documents folder";
    }
}

// The documents folder as the seam readDocumentsFolder gives it, for a scope.
class DocumentsFolderGiven {
  public:
    explicit DocumentsFolderGiven(const std::wstring &folder) {
        given = folder;
        readDocumentsFolder = give;
    }
    ~DocumentsFolderGiven() { readDocumentsFolder = shell; }

  private:
    static bool give(wchar_t (&out)[MAX_PATH]) {
        lstrcpynW(out, given.c_str(), MAX_PATH);
        return true;
    }
    static inline std::wstring given;
    const DocumentsFunction shell = readDocumentsFolder;
};

// A Documents folder without a short form the code page holds (here one that the shell names
// but that is missing, so that no short form can be had) leaves the saves in the program folder
// and makes nothing.
TEST_F(SaveFolder, WithoutAShortFormTheSavesStayInTheProgramFolder) {
    const std::wstring missing = profileFolderW() + L"\\Docs-한글-missing";
    removeTreeW(missing);
    const DocumentsFolderGiven documents(missing);
    fixSaveFolder();
    EXPECT_STREQ(saveFolder, "");
    EXPECT_FALSE(isFolderW(missing));
}

// Wine's shell always ends the folder in a backslash; Windows' does not. Either way only a
// backslash of its own is cut, never the second byte of 表 or ソ (5C in code page 932).
TEST_F(SaveFolder, TheShellsFinalBackslashIsCutOnWholeCharacters) {
    if (GetACP() != 932) GTEST_SKIP() << "the names are code page 932";
    const std::wstring profile = profileFolderW();
    const std::wstring cases[] = {L"表", L"表\\", L"ソ", L"ソ\\", L"Documents-vesk", L"Documents-vesk\\"};
    for (const std::wstring &name : cases) {
        SCOPED_TRACE(ansiOf(name));
        const std::wstring folder = profile + L"\\" + (name.back() == L'\\' ? name.substr(0, name.size() - 1) : name);
        const DocumentsAt made(folder);
        ASSERT_TRUE(made.ready());
        const DocumentsFolderGiven documents(profile + L"\\" + name);
        resetSaveFolder();
        fixSaveFolder();
        EXPECT_EQ(std::string(saveFolder), expectedFolder(ansiOf(folder)));
        if (env("VESK_EXPECT_SAVE_FOLDER") != "empty") {
            EXPECT_TRUE(isFolderW(folder + wideOfAnsi(kBelowDocuments))) << "made elsewhere";
        }
    }
}

TEST_F(MediaDrive, FirstCdromHoldingTheMarker) {
    const std::string expected = env("VESK_EXPECT_DRIVE");
    ASSERT_FALSE(expected.empty()) << "run through CTest, which names the expectation";
    const int32_t want = expected == "none" ? kNoDrive : expected[0];
    EXPECT_EQ(findMediaDrive(kMarkerFileName), want);
    // Another marker is on none of the drives.
    EXPECT_EQ(findMediaDrive("NOSUCH.ID"), kNoDrive);
}

TEST_F(FileExists, OpensForReading) {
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

TEST_F(EngineReady, ClaimedOnceUntilReleased) {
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
