// The start-up's file and drive look-ups and the save folder, in prefixes set up per case.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "host/engine/game_facts.h"
#include "host/engine/lifecycle.h"
#include "host/engine/save_failures.h"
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

// The places an earlier run could have saved in: Documents under the names of a code page,
// and the program folder.
enum class Place { ansi, cp932, cp1252, program };

std::wstring wideIn(UINT codePage, const char *bytes) {
    wchar_t text[MAX_PATH] = {};
    MultiByteToWideChar(codePage, 0, bytes, -1, text, MAX_PATH);
    return text;
}

// Documents\メーカー名\タイトル名 as a run under codePage names it.
std::wstring formIn(const std::wstring &documents, UINT codePage) {
    return documents + L"\\" + wideIn(codePage, "メーカー名") + L"\\" + wideIn(codePage, "タイトル名");
}

bool makeFolders(const std::wstring &folder) {
    const size_t cut = folder.rfind(L'\\');
    CreateDirectoryW(folder.substr(0, cut).c_str(), nullptr);
    return CreateDirectoryW(folder.c_str(), nullptr) || isFolderW(folder);
}

// A file of a few bytes, last written ageSeconds before now.
bool putFile(const std::wstring &path, const FILETIME &now, int ageSeconds) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(file, "save", 4, &written, nullptr);
    const uint64_t when = (uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) - uint64_t(ageSeconds) * 10000000u;
    const FILETIME time{DWORD(when), DWORD(when >> 32)};
    const bool set = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return set && written == 4;
}

// The current directory moved to a fresh folder for a scope: the program folder of the host.
class ProgramFolderAt {
  public:
    explicit ProgramFolderAt(const std::wstring &folder) : folder_(folder) {
        GetCurrentDirectoryW(MAX_PATH, previous_);
        removeTreeW(folder_);
        ready_ = CreateDirectoryW(folder_.c_str(), nullptr) && SetCurrentDirectoryW(folder_.c_str());
    }
    ~ProgramFolderAt() {
        SetCurrentDirectoryW(previous_);
        removeTreeW(folder_);
    }
    bool ready() const { return ready_; }
    const std::wstring &folder() const { return folder_; }

  private:
    std::wstring folder_;
    wchar_t previous_[MAX_PATH] = {};
    bool ready_ = false;
};

// Whichever code page and Windows version an earlier run had, the folder holding the newest save
// files is the save folder; only when none holds any does the Windows version choose. Files that
// are not saves (the settings, an earlier copy, a folder at a slot's name) do not count.
TEST_F(SaveFolder, TheFolderWithTheNewestSavesWins) {
    const std::string expectation = env("VESK_EXPECT_SAVE_FOLDER");
    ASSERT_FALSE(expectation.empty()) << "run through CTest, which names the expectation";
    const Place byVersion = expectation == "empty" ? Place::program : Place::ansi;
    struct File {
        Place place;
        const char *name;
        int ageSeconds;
    };
    struct Case {
        const char *what;
        std::vector<File> files;
        Place expected;
    };
    const Case cases[] = {
        {"nothing anywhere", {}, byVersion},
        {"the program folder only", {{Place::program, "VESK0003.SAV", 60}}, Place::program},
        {"Documents only (a compatibility mode reports an older Windows)",
         {{Place::ansi, "VESKSYS.SAV", 60}},
         Place::ansi},
        {"the names of code page 932", {{Place::cp932, "VESK1004.SAV", 60}}, Place::cp932},
        {"the names of code page 1252", {{Place::cp1252, "VESKSUB.SAV", 60}}, Place::cp1252},
        {"Documents newer", {{Place::program, "VESK0001.SAV", 600}, {Place::ansi, "VESK0002.SAV", 60}}, Place::ansi},
        {"the program folder newer",
         {{Place::program, "VESK0001.SAV", 60}, {Place::ansi, "VESK0002.SAV", 600}, {Place::ansi, "VESKSYS.SAV", 900}},
         Place::program},
        {"code page 1252 newer than code page 932",
         {{Place::cp932, "VESK0001.SAV", 600}, {Place::cp1252, "VESK0001.SAV", 60}},
         Place::cp1252},
        {"what is no save does not count",
         {{Place::ansi, "VESK.ID", 1},
          {Place::ansi, "VESKSYS.SA1", 1},
          {Place::ansi, "VESK0005.BMP", 1},
          {Place::ansi, "VESK0010.SAV", 1},
          {Place::program, "VESK0003.SAV", 900}},
         Place::program},
        {"equal times: the Windows version's",
         {{Place::program, "VESK0001.SAV", 60}, {Place::ansi, "VESK0001.SAV", 60}},
         byVersion},
    };
    const std::wstring profile = profileFolderW();
    ASSERT_FALSE(profile.empty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DocumentsAt documents(profile + L"\\Docs-choice");
        const ProgramFolderAt program(profile + L"\\Game-choice");
        ASSERT_TRUE(documents.ready() && program.ready());
        auto folderOf = [&](Place place) {
            switch (place) {
            case Place::ansi: return formIn(documents.folder(), CP_ACP);
            case Place::cp932: return formIn(documents.folder(), 932);
            case Place::cp1252: return formIn(documents.folder(), 1252);
            case Place::program: break;
            }
            return program.folder();
        };
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        for (const File &file : c.files) {
            ASSERT_TRUE(file.place == Place::program || makeFolders(folderOf(file.place)));
            ASSERT_TRUE(putFile(folderOf(file.place) + L"\\" + wideIn(CP_ACP, file.name), now, file.ageSeconds));
        }
        // A folder at a slot's name is no save either.
        CreateDirectoryW((folderOf(Place::cp932) + L"\\VESK0006.SAV").c_str(), nullptr);
        resetSaveFolder();
        fixSaveFolder();
        if (c.expected == Place::program) EXPECT_STREQ(saveFolder, "");
        else EXPECT_NE(std::string(saveFolder), "");
        // Where a file saved now lands: the expected folder, whatever name reaches it.
        const ByteSpan part{"saved", 5};
        ASSERT_TRUE(writeFileReplacing(savePath("VESK0009.SAV").text, &part, 1)) << saveFolder;
        EXPECT_TRUE(GetFileAttributesW((folderOf(c.expected) + L"\\VESK0009.SAV").c_str()) != INVALID_FILE_ATTRIBUTES)
            << "saved in " << saveFolder;
    }
}

// A save folder removed or renamed while the game runs is made again at the next write, under the
// name it had, and nothing is told: the rest of the run is kept.
TEST_F(SaveFolder, MadeAgainWhenGoneDuringARun) {
    const std::wstring profile = profileFolderW();
    const DocumentsAt documents(profile + L"\\Docs-remade");
    ASSERT_TRUE(documents.ready());
    resetSaveFolder();
    fixSaveFolder();
    if (env("VESK_EXPECT_SAVE_FOLDER") == "empty") {
        EXPECT_FALSE(remakeSaveFolder()) << "the program folder is not the game's to make";
        return;
    }
    const std::wstring folder = formIn(documents.folder(), CP_ACP);
    const std::wstring maker = folder.substr(0, folder.rfind(L'\\'));
    const ByteSpan part{"saved", 5};
    ASSERT_TRUE(writeSaveFile("VESK0003.SAV", &part, 1));
    removeTreeW(maker);
    ASSERT_FALSE(isFolderW(maker));
    EXPECT_TRUE(writeSaveFile("VESK0004.SAV", &part, 1));
    EXPECT_NE(GetFileAttributesW((folder + L"\\VESK0004.SAV").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MoveFileW(maker.c_str(), (maker + L"-old").c_str()));
    EXPECT_TRUE(writeSaveFile("VESK0005.SAV", &part, 1));
    EXPECT_NE(GetFileAttributesW((folder + L"\\VESK0005.SAV").c_str()), INVALID_FILE_ATTRIBUTES);
    const std::wstring renamed = maker + L"-old" + folder.substr(folder.rfind(L'\\'));
    EXPECT_NE(GetFileAttributesW((renamed + L"\\VESK0004.SAV").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(waitingSaveFailures().count, 0u);
    removeTreeW(maker + L"-old");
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
