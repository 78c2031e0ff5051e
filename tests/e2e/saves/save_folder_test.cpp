// Where VESK.exe finds its saves when the machine around it changed between runs: a
// compatibility mode that reports an older Windows and back, the code page switched, the save
// folder removed or renamed while the game runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/harness/documents_folder.h"
#include "tests/harness/game_test.h"
#include "tests/harness/trace.h"

namespace {

class SaveFolder : public GameTest {};
class CodePageSwitch : public GameTest {};

// Saves slot 3 with a lasting variable; the exit writes the system saves.
const char kMakeScript[] = "call 0 -> v10000\n"
                           "set v5 77\n"
                           "set v4352 150\n"
                           "call 10 3 -> v10001\n"
                           "trace made v10000 v10001\n"
                           "call 2\n"
                           "wait 5000\n";

// What the script finds, then a save of slot 4.
const char kFindScript[] = "call 0 -> v10000\n"
                           "call 12 3 -> v10001\n"
                           "trace found v10000 v5 label v10001\n"
                           "call 10 4 -> v10002\n"
                           "call 12 4 -> v10003\n"
                           "trace saved label v10003\n"
                           "call 2\n"
                           "wait 5000\n";

std::wstring wideIn(UINT codePage, const char *bytes) {
    wchar_t text[MAX_PATH] = {};
    MultiByteToWideChar(codePage, 0, bytes, -1, text, MAX_PATH);
    return text;
}

// The names of the entries of a folder, "." and ".." left out.
std::vector<std::wstring> entriesOf(const std::wstring &folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool fileThere(const std::wstring &path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The one save folder under documents: its only folder and that folder's only folder; empty when
// the saves are not in exactly one such place.
std::wstring onlySaveFolder(const std::wstring &documents) {
    const std::vector<std::wstring> makers = entriesOf(documents);
    if (makers.size() != 1) return L"";
    const std::vector<std::wstring> titles = entriesOf(documents + L"\\" + makers[0]);
    if (titles.size() != 1) return L"";
    return documents + L"\\" + makers[0] + L"\\" + titles[0];
}

std::string lineOf(const GameRun &run, const char *pattern) {
    const std::vector<std::string> lines = traceFrom(run.trace, pattern);
    return lines.empty() ? "none" : lines[0];
}

bool noSaveIn(const GameFolder &folder) {
    for (const char *name : {"VESKSYS.SAV", "VESKSUB.SAV", "VESK0003.SAV", "VESK0004.SAV"})
        if (gameFileExists(folder, name)) return false;
    return true;
}

// The Windows version Wine reports to VESK.exe alone, for a scope: a compatibility mode.
class VersionForTheGame {
  public:
    explicit VersionForTheGame(const wchar_t *version) {
        HKEY key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)) return;
        set_ = !RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(version),
                               DWORD((wcslen(version) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~VersionForTheGame() { RegDeleteKeyW(HKEY_CURRENT_USER, kKey); }
    bool set() const { return set_; }

  private:
    static constexpr const wchar_t *kKey = L"Software\\Wine\\AppDefaults\\VESK.exe";
    bool set_ = false;
};

// Windows 7 with the game in the compatibility mode of Windows XP, then out of it again: one set
// of saves all along, in Documents, none in the program folder.
TEST_F(SaveFolder, CompatibilityModeAndBack) {
    const DocumentsAt documents(profileFolderW() + L"\\Docs-compat");
    ASSERT_TRUE(documents.ready());
    writeGameFile(folder, "SYSTEM.OXM", kMakeScript);
    const GameRun made = runGame(folder);
    ASSERT_FALSE(made.timedOut);
    EXPECT_EQ(traceCount(made.trace, "trace made 3 0"), 1u) << lineOf(made, "trace made*");
    const std::wstring saves = onlySaveFolder(documents.folder());
    ASSERT_FALSE(saves.empty()) << "no single save folder in Documents";
    ASSERT_TRUE(fileThere(saves + L"\\VESK0003.SAV") && fileThere(saves + L"\\VESKSYS.SAV"));

    writeGameFile(folder, "SYSTEM.OXM", kFindScript);
    {
        const VersionForTheGame xp(L"winxp");
        ASSERT_TRUE(xp.set());
        const GameRun inMode = runGame(folder);
        ASSERT_FALSE(inMode.timedOut);
        EXPECT_TRUE(inMode.boxes.empty());
        EXPECT_EQ(traceCount(inMode.trace, "trace found 0 77 label ? ????/??/?? ??:??"), 1u)
            << lineOf(inMode, "trace found*");
        EXPECT_TRUE(fileThere(saves + L"\\VESK0004.SAV")) << "the new save is not beside the others";
        EXPECT_TRUE(noSaveIn(folder)) << "saves in the program folder";
    }
    DeleteFileW((saves + L"\\VESK0004.SAV").c_str());
    const GameRun back = runGame(folder);
    ASSERT_FALSE(back.timedOut);
    EXPECT_TRUE(back.boxes.empty());
    EXPECT_EQ(traceCount(back.trace, "trace found 0 77 label ? ????/??/?? ??:??"), 1u) << lineOf(back, "trace found*");
    EXPECT_TRUE(fileThere(saves + L"\\VESK0004.SAV"));
    EXPECT_TRUE(noSaveIn(folder));
    EXPECT_EQ(onlySaveFolder(documents.folder()), saves);
}

// The Documents folder that two runs under different code pages share (a folder of the Linux
// side, which both prefixes reach on drive Z:), in Windows' notation.
std::wstring sharedDocuments() {
    const char *given = getenv("VESK_SHARED_DOCUMENTS");
    std::wstring path = wideIn(CP_ACP, given ? given : "");
    for (wchar_t &c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// The first run, under one code page: saves in Documents under that code page's names.
TEST_F(CodePageSwitch, FirstRunSaves) {
    const std::wstring shared = sharedDocuments();
    if (shared.empty()) GTEST_SKIP() << "run through CTest, which names the shared folder";
    removeTreeW(shared);
    const DocumentsAt documents(shared, true);
    ASSERT_TRUE(documents.ready());
    writeGameFile(folder, "SYSTEM.OXM", kMakeScript);
    const GameRun made = runGame(folder);
    ASSERT_FALSE(made.timedOut);
    EXPECT_EQ(traceCount(made.trace, "trace made 3 0"), 1u) << lineOf(made, "trace made*");
    const std::wstring saves = onlySaveFolder(shared);
    ASSERT_FALSE(saves.empty());
    // Under this code page's names, as the A functions make them.
    EXPECT_EQ(saves, shared + L"\\" + wideIn(CP_ACP, "メーカー名") + L"\\" + wideIn(CP_ACP, "タイトル名"));
    EXPECT_TRUE(fileThere(saves + L"\\VESKSYS.SAV") && fileThere(saves + L"\\VESK0003.SAV"));
}

// The next run, after the code page was switched: the same saves, and the new one beside them.
TEST_F(CodePageSwitch, NextRunFindsThem) {
    const std::wstring shared = sharedDocuments();
    if (shared.empty()) GTEST_SKIP() << "run through CTest, which names the shared folder";
    const std::wstring saves = onlySaveFolder(shared);
    ASSERT_FALSE(saves.empty()) << "the first run left no saves";
    ASSERT_NE(saves, shared + L"\\" + wideIn(CP_ACP, "メーカー名") + L"\\" + wideIn(CP_ACP, "タイトル名"))
        << "the code page did not change between the runs";
    const DocumentsAt documents(shared, true);
    ASSERT_TRUE(documents.ready());
    writeGameFile(folder, "SYSTEM.OXM", kFindScript);
    const GameRun found = runGame(folder);
    ASSERT_FALSE(found.timedOut);
    EXPECT_TRUE(found.boxes.empty());
    EXPECT_EQ(traceCount(found.trace, "trace found 0 77 label ? ????/??/?? ??:??"), 1u)
        << lineOf(found, "trace found*");
    EXPECT_EQ(traceCount(found.trace, "trace saved label ? ????/??/?? ??:??"), 1u) << lineOf(found, "trace saved*");
    EXPECT_TRUE(fileThere(saves + L"\\VESK0004.SAV")) << "the new save is not beside the others";
    EXPECT_EQ(onlySaveFolder(shared), saves) << "another save folder was made";
}

// Removed, then renamed, while the game runs: every save of the run is kept, nothing is told.
TEST_F(SaveFolder, RemovedAndRenamedDuringARun) {
    const DocumentsAt documents(profileFolderW() + L"\\Docs-tidied");
    ASSERT_TRUE(documents.ready());
    writeGameFile(folder, "SYSTEM.OXM",
                  "call 0\n"
                  "set v5 1\n"
                  "call 10 3\n"
                  "trace first\n"
                  "waitclick\n"
                  "set v5 2\n"
                  "call 10 4\n"
                  "trace second\n"
                  "waitclick\n"
                  "set v5 3\n"
                  "call 10 5\n"
                  "trace third\n"
                  "call 2\n"
                  "wait 5000\n");
    const std::wstring saves =
        documents.folder() + L"\\" + wideIn(CP_ACP, "メーカー名") + L"\\" + wideIn(CP_ACP, "タイトル名");
    const std::wstring maker = saves.substr(0, saves.rfind(L'\\'));
    bool removed = false, renamed = false, savedAfterRemoval = false;
    GameOptions options;
    options.whileRunning = [&](HWND main, DWORD) {
        HWND display = engineDisplay(main, 10000);
        ASSERT_NE(display, nullptr);
        auto click = [display] {
            PostMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
            PostMessageA(display, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
        };
        auto traced = [&](const char *line) {
            return waitUntil([&] { return traceCount(readTrace(folder.path + "\\trace.txt"), line) > 0; }, 30000);
        };
        ASSERT_TRUE(traced("trace first"));
        removeTreeW(maker);
        removed = GetFileAttributesW(maker.c_str()) == INVALID_FILE_ATTRIBUTES;
        click();
        ASSERT_TRUE(traced("trace second"));
        savedAfterRemoval = fileThere(saves + L"\\VESK0004.SAV");
        renamed = MoveFileW(maker.c_str(), (maker + L"-old").c_str()) != FALSE;
        click();
    };
    const GameRun run = runGame(folder, options);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(removed && renamed);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.size()
                                   << " boxes, the first: " << (run.boxes.empty() ? "" : run.boxes[0].text);
    EXPECT_TRUE(savedAfterRemoval);
    EXPECT_TRUE(fileThere(saves + L"\\VESK0005.SAV"));
    EXPECT_TRUE(fileThere(saves + L"\\VESKSYS.SAV") && fileThere(saves + L"\\VESKSUB.SAV"));
    const std::wstring renamedSaves = maker + L"-old" + saves.substr(saves.rfind(L'\\'));
    EXPECT_TRUE(fileThere(renamedSaves + L"\\VESK0004.SAV"));
    removeTreeW(maker + L"-old");
}

} // namespace
