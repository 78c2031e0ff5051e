// vesk-saves.exe on a save folder that VESK.exe wrote with the stand-in engine: what it lists,
// shows and checks, its backup and restore, its refusal while the game runs, and the folder it
// finds by the game's rule without --folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness/documents_folder.h"
#include "tests/harness/files.h"
#include "tests/harness/game_test.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/trace.h"

namespace {

struct ToolRun {
    DWORD exitCode = 0;
    std::string out, err; // as the tool wrote them into files: UTF-8
};

HANDLE inheritableFile(const std::string &path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
}

std::wstring wideOfAnsi(const std::string &text) {
    wchar_t wide[4096] = {};
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 4096);
    return wide;
}

// Runs program (a path, named as a shortcut names it) with the arguments (Unicode, as a player may
// type them), its output redirected into files.
ToolRun runToolNamed(const std::wstring &program, const std::wstring &arguments, const std::string &scratch) {
    ToolRun run;
    const std::string outPath = scratch + "\\out.txt", errPath = scratch + "\\err.txt";
    HANDLE out = inheritableFile(outPath), err = inheritableFile(errPath);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = out;
    start.hStdError = err;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring line = L"\"" + program + L"\" " + arguments;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
        ADD_FAILURE() << "cannot start the tool";
        run.exitCode = 255;
    } else {
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "vesk-saves did not end";
            TerminateProcess(process.hProcess, 255);
        }
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = readFileBytes(outPath);
    run.err = readFileBytes(errPath);
    return run;
}

ToolRun runToolWide(const std::string &program, const std::wstring &arguments, const std::string &scratch) {
    return runToolNamed(wideOfAnsi(program), arguments, scratch);
}

ToolRun runTool(const std::string &program, const std::string &arguments, const std::string &scratch) {
    return runToolWide(program, wideOfAnsi(arguments), scratch);
}

std::string toolPath() {
    const char *bin = getenv("VESK_BIN_DIR");
    return std::string(bin ? bin : ".") + "\\vesk-saves.exe";
}

std::string utf8(const char8_t *text) {
    return reinterpret_cast<const char *>(text);
}

// A file's last-write time as stored, 0 when it cannot be read.
uint64_t writeTimeOf(const std::string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

bool setWriteTime(const std::string &path, uint64_t time) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME stamp{DWORD(time), DWORD(time >> 32)};
    const bool set = SetFileTime(file, nullptr, nullptr, &stamp) != 0;
    CloseHandle(file);
    return set;
}

// The label the game gives a slot file, from the file's own time as the game converts it.
std::string labelOf(const std::string &path, char mark) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FILETIME local;
    SYSTEMTIME parts;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &parts))
        return "?";
    char label[64];
    snprintf(label, sizeof label, "%c %02d/%02d/%02d %02d:%02d", mark, parts.wYear, parts.wMonth, parts.wDay,
             parts.wHour, parts.wMinute);
    return label;
}

// A script that saves slot 3 and the next automatic slot, then ends the game (and so writes
// the system saves).
const char kSavingScript[] = "call 0\n"
                             "set v5 77\n"
                             "set v4352 150\n"
                             "set v4353 -7\n"
                             "set v4354 \"セーブ\"\n"
                             "call 10 3 -> v10000\n"
                             "set v4352 12\n"
                             "call 10 -1 -> v10001\n"
                             "trace saved v10000 v10001\n"
                             "call 2\n"
                             "end\n";

class SavesTool : public GameTest {
  protected:
    void writeSaves() {
        writeGameFile(folder, "SYSTEM.OXM", kSavingScript);
        const GameRun run = runGame(folder);
        ASSERT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(gameFileExists(folder, "VESK0003.SAV"));
        ASSERT_TRUE(gameFileExists(folder, "VESK1000.SAV"));
        ASSERT_TRUE(gameFileExists(folder, "VESKSYS.SAV"));
    }
    ToolRun tool(const std::string &arguments) { return runTool(toolPath(), arguments, scratch.path()); }
    std::string folderArgument() const { return "--folder \"" + folder.path + "\""; }
    TempFolder scratch{"tool-out"};
};

TEST_F(SavesTool, ListsShowsAndChecksWhatTheGameWrote) {
    writeSaves();
    const ToolRun list = tool(folderArgument() + " list");
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    // Slot 3 with the mark of a first value above 100, dated as the game dates it.
    const std::string slot3 = labelOf(folder.path + "\\VESK0003.SAV", '*');
    EXPECT_NE(list.out.find("  3     " + slot3 + "          150          -7"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("thumbnail"), std::string::npos);
    EXPECT_NE(list.out.find("  1000  " + labelOf(folder.path + "\\VESK1000.SAV", ' ') + "           12          -7"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("newest: slot 3"), std::string::npos);
    EXPECT_NE(list.out.find("VESKSYS.SAV       1288 bytes  trailer - checksum 0"), std::string::npos) << list.out;

    const ToolRun show = tool(folderArgument() + " show 3 --json");
    EXPECT_EQ(show.exitCode, 0u) << show.err;
    const nlohmann::json document = nlohmann::json::parse(show.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << show.out;
    EXPECT_EQ(document["file"], "VESK0003.SAV");
    EXPECT_EQ(document["complete"], true);
    ASSERT_GE(document["variables"].size(), 3u);
    EXPECT_EQ(document["variables"][0]["number"], 4352);
    EXPECT_EQ(document["variables"][0]["value"], 150);
    EXPECT_EQ(document["variables"][1]["value"], -7);
    EXPECT_EQ(document["variables"][2]["kind"], "string");
    EXPECT_EQ(document["variables"][2]["value"], utf8(u8"セーブ"));

    const ToolRun verify = tool(folderArgument() + " verify");
    EXPECT_EQ(verify.exitCode, 0u) << verify.out;
    EXPECT_NE(verify.out.find("no problems found"), std::string::npos) << verify.out;
}

TEST_F(SavesTool, BackupThenRestoreGivesTheSameBytes) {
    writeSaves();
    const std::string backup = scratch.path() + "\\backup";
    const ToolRun saved = tool(folderArgument() + " backup \"" + backup + "\"");
    EXPECT_EQ(saved.exitCode, 0u) << saved.err;
    const char *names[] = {"VESK0003.SAV", "VESK0003.BMP", "VESK1000.SAV", "VESKSYS.SAV", "VESKSUB.SAV", "VESK.ID"};
    // Copies keep the times the game gave its files: its labels and age order come from them.
    std::vector<uint64_t> times;
    for (const char *name : names) {
        EXPECT_EQ(readFileBytes(backup + "\\" + name), readGameFile(folder, name)) << name;
        EXPECT_FALSE(readFileBytes(backup + "\\" + name).empty()) << name;
        times.push_back(writeTimeOf(folder.path + "\\" + name));
        EXPECT_EQ(writeTimeOf(backup + "\\" + name), times.back()) << name;
    }
    const std::string label = labelOf(folder.path + "\\VESK0003.SAV", '*');
    const std::string before = readGameFile(folder, "VESK0003.SAV");
    writeGameFile(folder, "VESK0003.SAV", "spoilt");
    // A day older than the save, so that a restore that kept the spoilt file's time shows in
    // the time and in the label.
    ASSERT_TRUE(setWriteTime(folder.path + "\\VESK0003.SAV", times[0] - 864000000000ull));
    ASSERT_NE(labelOf(folder.path + "\\VESK0003.SAV", '*'), label);
    const ToolRun restored = tool(folderArgument() + " restore \"" + backup + "\"");
    EXPECT_EQ(restored.exitCode, 0u) << restored.err;
    EXPECT_EQ(readGameFile(folder, "VESK0003.SAV"), before);
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(readGameFile(folder, names[i]), readFileBytes(backup + "\\" + names[i])) << names[i];
        EXPECT_EQ(writeTimeOf(folder.path + "\\" + names[i]), times[i]) << names[i];
    }
    EXPECT_EQ(labelOf(folder.path + "\\VESK0003.SAV", '*'), label);
    // Never again into the save folder itself, nor into a folder that holds a set already.
    for (const std::string &target : {folder.path, backup}) {
        const ToolRun refused = tool(folderArgument() + " backup \"" + target + "\"");
        EXPECT_EQ(refused.exitCode, 2u) << target;
        EXPECT_NE(refused.err.find(target == backup ? "is not empty" : "is the save folder itself"), std::string::npos)
            << refused.err;
    }
    EXPECT_FALSE(gameFileExists(folder, "VESK0003.SA~")) << "the replacing write left its temporary file";
}

// Earlier copies of the system saves, made here as byte copies with the time of an earlier
// write: list dates the pair by VESKSYS.SA1, and a backup and a restore carry the copies with
// their times.
TEST_F(SavesTool, EarlierCopiesAreListedBackedUpAndRestored) {
    writeSaves();
    const uint64_t earlier = writeTimeOf(folder.path + "\\VESKSYS.SAV") - 864000000000ull; // a day before
    const char *copies[] = {"VESKSYS.SA1", "VESKSUB.SA1"};
    for (const char *copy : copies) {
        const std::string current = std::string(copy, 8) + "SAV";
        writeGameFile(folder, copy, readGameFile(folder, current.c_str()));
        ASSERT_TRUE(setWriteTime(folder.path + "\\" + copy, earlier)) << copy;
    }
    const ToolRun list = tool(folderArgument() + " list");
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    const std::string date = labelOf(folder.path + "\\VESKSYS.SA1", ' ').substr(2);
    EXPECT_NE(list.out.find("  1  " + date + "  VESKSYS.SA1      1288 bytes  VESKSUB.SA1 "), std::string::npos)
        << list.out;

    const std::string backup = scratch.path() + "\\copies";
    ASSERT_EQ(tool(folderArgument() + " backup \"" + backup + "\"").exitCode, 0u);
    for (const char *copy : copies) {
        EXPECT_EQ(readFileBytes(backup + "\\" + copy), readGameFile(folder, copy)) << copy;
        EXPECT_EQ(writeTimeOf(backup + "\\" + copy), earlier) << copy;
    }
    const std::string sub = readGameFile(folder, "VESKSUB.SA1");
    writeGameFile(folder, "VESKSUB.SA1", "spoilt");
    const ToolRun restored = tool(folderArgument() + " restore \"" + backup + "\"");
    EXPECT_EQ(restored.exitCode, 0u) << restored.err;
    EXPECT_EQ(readGameFile(folder, "VESKSUB.SA1"), sub);
    for (const char *copy : copies) EXPECT_EQ(writeTimeOf(folder.path + "\\" + copy), earlier) << copy;
}

// A system save the game could not use is kept aside by the game; the tool reports it and a
// backup carries it with the rest.
TEST_F(SavesTool, AFileTheGameKeptAsideIsReportedAndBackedUp) {
    writeSaves();
    writeGameFile(folder, "VESKSYS.SAV", std::string(2000, 'x'));
    writeGameFile(folder, "SYSTEM.OXM", "call 0 -> v1\ntrace loaded v1\ncall 2\nwait 5000\n");
    const GameRun run = runGame(folder);
    ASSERT_EQ(run.exitCode, 0u);
    EXPECT_EQ(traceCount(run.trace, "trace loaded 3"), 1u);
    ASSERT_EQ(readGameFile(folder, "VESKSYS.BAD"), std::string(2000, 'x'));
    const ToolRun checked = tool(folderArgument() + " verify");
    EXPECT_EQ(checked.exitCode, 1u);
    EXPECT_NE(checked.out.find("problem: VESKSYS.BAD (2000 bytes) is a system save the game could not read or load"),
              std::string::npos)
        << checked.out;
    const std::string backup = scratch.path() + "\\aside";
    ASSERT_EQ(tool(folderArgument() + " backup \"" + backup + "\"").exitCode, 0u);
    EXPECT_EQ(readFileBytes(backup + "\\VESKSYS.BAD"), std::string(2000, 'x'));
}

// A backup folder may have any name: the game never reads it. Only the save folder is bound to
// the system's code page, and the tool says so when a name is outside it.
TEST_F(SavesTool, TheBackupFolderMayHaveAnyName) {
    writeSaves();
    const std::wstring backup = wideOfAnsi(scratch.path()) + L"\\backup-\uD55C\uAE00"; // outside code page 932
    const std::wstring folderWide = L"--folder \"" + wideOfAnsi(folder.path) + L"\"";
    const ToolRun saved = runToolWide(toolPath(), folderWide + L" backup \"" + backup + L"\"", scratch.path());
    EXPECT_EQ(saved.exitCode, 0u) << saved.err;
    const std::string before = readGameFile(folder, "VESK0003.SAV");
    writeGameFile(folder, "VESK0003.SAV", "spoilt");
    const ToolRun restored = runToolWide(toolPath(), folderWide + L" restore \"" + backup + L"\"", scratch.path());
    EXPECT_EQ(restored.exitCode, 0u) << restored.err;
    EXPECT_EQ(readGameFile(folder, "VESK0003.SAV"), before);
    const ToolRun refused = runToolWide(toolPath(), L"--folder \"" + backup + L"\" list", scratch.path());
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_NE(refused.err.find("cannot be named in this system's code page"), std::string::npos) << refused.err;
    // What the test made outside the game's folder goes with the scratch folder's own files.
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((backup + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do DeleteFileW((backup + L"\\" + found.cFileName).c_str());
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_TRUE(RemoveDirectoryW(backup.c_str()));
}

// What the game shows as an empty slot (a folder of a slot file's name, which blocks the slot), a
// file longer than the game ever reads (a 700 MB thumbnail, which once ended the tool with
// bad_alloc), scratch files of the game's writes (a folder among them) and settings the game
// does not know are problems that verify names and the other commands pass by; the game's
// automatic numbers name slots too.
TEST_F(SavesTool, OddEntriesAreReportedAndPassedBy) {
    writeSaves();
    ASSERT_TRUE(CreateDirectoryA((folder.path + "\\VESK0004.SAV").c_str(), nullptr));
    for (const char *stray : {"VESK0003.S2~", "VESKSYS.SA~", "VES1A2B.TMP"}) writeGameFile(folder, stray, "stray");
    writeGameFile(folder, "VESK1000.BM~\\kept", "kept");
    const int32_t settings[] = {40031, 40012, 40020, 24};
    writeGameFile(folder, "VESK.ID", std::string(reinterpret_cast<const char *>(settings), sizeof settings));
    {
        const HANDLE big =
            CreateFileA((folder.path + "\\VESK0003.BMP").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(big, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        size.QuadPart = 700ll << 20;
        EXPECT_TRUE(SetFilePointerEx(big, size, nullptr, FILE_BEGIN) && SetEndOfFile(big));
        CloseHandle(big);
    }
    const ToolRun list = tool(folderArgument() + " list");
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    EXPECT_NE(list.out.find("  4     (empty)             (cannot be read: it is a folder)"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("  auto:0  1000  "), std::string::npos) << list.out; // the only one, so the oldest
    const ToolRun verify = tool(folderArgument() + " verify");
    EXPECT_EQ(verify.exitCode, 1u) << verify.err;
    const std::string strayLine = " is left over from a write that did not finish (the game never reads it, and "
                                  "removes it when it next starts)\n";
    const std::string lines[] = {
        "problem: VESK0004.SAV blocks slot 4, which the game can neither load nor save: it is a folder (move it "
        "away)\n",
        "problem: VESK0003.BMP is 734003200 bytes, not the 22554 of a 100 x 75 picture\n",
        "problem: VESK.ID holds values the game does not know: music 40012, depth 24 (the game uses music 40010, "
        "depth 16 instead, and writes them at its next start)\n",
        "problem: VESK0003.S2~" + strayLine,
        "problem: VESKSYS.SA~" + strayLine,
        "problem: VES1A2B.TMP" + strayLine,
        "problem: VESK1000.BM~ blocks the writes of VESK1000.BMP, which go through that name first: it is a folder "
        "(move it away)\n",
        "7 problems found\n",
    };
    for (const std::string &line : lines) EXPECT_NE(verify.out.find(line), std::string::npos) << line << verify.out;
    const ToolRun show = tool(folderArgument() + " show auto:0");
    EXPECT_EQ(show.exitCode, 0u) << show.err;
    EXPECT_NE(show.out.find("VESK1000.SAV: "), std::string::npos) << show.out;
    const ToolRun saved = tool(folderArgument() + " backup \"" + scratch.path() + "\\odd\"");
    EXPECT_EQ(saved.exitCode, 1u) << saved.err;
    EXPECT_NE(saved.err.find("VESK0003.BMP (longer than the game ever reads)"), std::string::npos) << saved.err;
    EXPECT_NE(saved.err.find("VESK0004.SAV (it is a folder)"), std::string::npos) << saved.err;
    EXPECT_EQ(readFileBytes(scratch.path() + "\\odd\\VESK0003.SAV"), readGameFile(folder, "VESK0003.SAV"));
    // Neither the folder that blocks a slot nor a scratch file is part of the set.
    for (const char *name : {"VESK0004.SAV", "VESK0003.S2~", "VES1A2B.TMP", "VESK1000.BM~"})
        EXPECT_EQ(GetFileAttributesA((scratch.path() + "\\odd\\" + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    EXPECT_TRUE(RemoveDirectoryA((folder.path + "\\VESK0004.SAV").c_str()));
    EXPECT_TRUE(DeleteFileA((folder.path + "\\VESK0003.BMP").c_str()));
}

TEST_F(SavesTool, RestoreIsRefusedWhileTheGameRuns) {
    writeSaves();
    const std::string backup = scratch.path() + "\\backup";
    ASSERT_EQ(tool(folderArgument() + " backup \"" + backup + "\"").exitCode, 0u);
    writeGameFile(folder, "SYSTEM.OXM", "wait 60000\nend\n");
    GameProcess game = startGame(folder);
    ASSERT_NE(findMainWindow(game.processId, 20000), nullptr);
    writeGameFile(folder, "VESK0003.SAV", "spoilt");
    const ToolRun refused = tool(folderArgument() + " restore \"" + backup + "\"");
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_NE(refused.err.find("VESK.exe is running"), std::string::npos) << refused.err;
    EXPECT_EQ(readGameFile(folder, "VESK0003.SAV"), "spoilt") << "written while the game ran";
    TerminateProcess(game.process, 0);
    waitGame(game, 20000);
}

TEST_F(SavesTool, WithoutAFolderItUsesTheGamesOwnAndMakesNone) {
    writeSaves();
    // As XP, the game keeps its saves in its program folder: the tool beside VESK.exe finds them.
    ASSERT_TRUE(CopyFileA(toolPath().c_str(), (folder.path + "\\vesk-saves.exe").c_str(), FALSE));
    const ToolRun list = runTool(folder.path + "\\vesk-saves.exe", "list", scratch.path());
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    EXPECT_NE(list.out.find("newest: slot 3"), std::string::npos) << list.out;
}

// Beside VESK.exe in a folder whose name the code page may not hold (under code page 1252 a
// Japanese one), started by that name from another working folder, as a shortcut starts it: the
// tool finds the saves in its own folder.
TEST_F(SavesTool, WithoutAFolderItFindsTheSavesBesideItInAFolderOfAnyName) {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const GameFolder named = makeGameFolderNamed(std::wstring(temp) + L"ゲーム-tool");
    const std::wstring longFolder = named.longPath.empty() ? wideOfAnsi(named.path) : named.longPath;
    const std::wstring tool = longFolder + L"\\vesk-saves.exe";
    ASSERT_TRUE(CopyFileW(wideOfAnsi(toolPath()).c_str(), tool.c_str(), FALSE));
    writeGameFile(named, "VESK0003.SAV", "save");
    const ToolRun list = runToolNamed(tool, L"list", scratch.path());
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    EXPECT_NE(list.out.find("newest: slot 3"), std::string::npos) << list.out << list.err;
    removeGameFolder(named);
}

// Without a folder named, the tool beside VESK.exe chooses as the game does: of Documents and
// the program folder, the one holding the newest saves, whatever the Windows version says.
TEST_F(SavesTool, WithoutAFolderItChoosesTheOneWithTheNewestSaves) {
    const DocumentsAt documents(profileFolderW() + L"\\Docs-choose");
    ASSERT_TRUE(documents.ready());
    char documentsFolder[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, documentsFolder, CSIDL_PERSONAL, FALSE));
    const std::string maker = std::string(documentsFolder) + "\\メーカー名", saves = maker + "\\タイトル名";
    ASSERT_TRUE(CreateDirectoryA(maker.c_str(), nullptr) && CreateDirectoryA(saves.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(toolPath().c_str(), (folder.path + "\\vesk-saves.exe").c_str(), FALSE));
    const std::string inDocuments = saves + "\\VESK0002.SAV", inProgram = folder.path + "\\VESK0005.SAV";
    writeGameFile(folder, "VESK0005.SAV", "save");
    const HANDLE made = CreateFileA(inDocuments.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    const uint64_t now = lastWrite(inProgram);
    const struct {
        uint64_t documentsTime, programTime;
        const char *newest;
    } cases[] = {
        {now, now - 600 * 10000000ull, "newest: slot 2"},
        {now - 600 * 10000000ull, now, "newest: slot 5"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(setLastWrite(inDocuments, c.documentsTime) && setLastWrite(inProgram, c.programTime));
        const ToolRun list = runTool(folder.path + "\\vesk-saves.exe", "list", scratch.path());
        EXPECT_EQ(list.exitCode, 0u) << list.err;
        EXPECT_NE(list.out.find(c.newest), std::string::npos) << list.out;
    }
}

// As Windows 7 the game keeps its saves under Documents: the tool looks there, and never makes
// the folder when it is missing.
TEST_F(SavesTool, AsWindows7ItLooksUnderDocumentsAndMakesNothing) {
    const char *expected = getenv("VESK_EXPECT_SAVE_FOLDER");
    if (!expected || std::string(expected) != "documents") GTEST_SKIP() << "a run as Windows 7 tells";
    // An empty Documents folder of the test's own, whatever other runs left in the prefix's;
    // the shell's folder is put back when the scope ends, an ASSERT's too.
    const DocumentsAt empty(profileFolderW() + L"\\Docs-tool");
    ASSERT_TRUE(empty.ready());
    char documents[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE));
    const std::string maker = std::string(documents) + "\\メーカー名", title = maker + "\\タイトル名";

    const ToolRun missing = tool("list");
    EXPECT_EQ(missing.exitCode, 2u);
    EXPECT_NE(missing.err.find(utf8(u8"no folder ")), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("no game has saved there yet (start the game once)"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find(utf8(u8"メーカー名\\タイトル名")), std::string::npos) << missing.err;
    EXPECT_EQ(GetFileAttributesA(maker.c_str()), INVALID_FILE_ATTRIBUTES) << "the tool made the folder";

    // The game makes the folder and saves there; the tool finds them.
    writeGameFile(folder, "SYSTEM.OXM", kSavingScript);
    ASSERT_EQ(runGame(folder).exitCode, 0u);
    EXPECT_NE(GetFileAttributesA((title + "\\VESK0003.SAV").c_str()), INVALID_FILE_ATTRIBUTES) << "saved elsewhere";
    const ToolRun list = tool("list");
    EXPECT_EQ(list.exitCode, 0u) << list.err;
    EXPECT_NE(list.out.find("newest: slot 3"), std::string::npos) << list.out;
    // The game's log is beside its saves, and the tool names it there.
    EXPECT_NE(GetFileAttributesA((title + "\\VESK.LOG").c_str()), INVALID_FILE_ATTRIBUTES) << "no log beside the saves";
    EXPECT_NE(list.out.find(utf8(u8"\\メーカー名\\タイトル名\\VESK.LOG\n")), std::string::npos) << list.out;
    for (const char *name : {"VESK0003.SAV", "VESK0003.BMP", "VESK1000.SAV", "VESK1000.BMP", "VESKSYS.SAV",
                             "VESKSUB.SAV", "VESK.ID", "VESK.LOG"})
        DeleteFileA((title + "\\" + name).c_str());
    EXPECT_TRUE(RemoveDirectoryA(title.c_str()));
    EXPECT_TRUE(RemoveDirectoryA(maker.c_str()));
}

// As Windows 7 with a Documents folder whose name the code page may not hold: the game saves in
// the real folder (through its short form where the code page cannot name it), and the tool
// finds those saves by the same rule.
TEST_F(SavesTool, AsWindows7ItFindsTheSavesInADocumentsFolderOfAnyName) {
    const char *expected = getenv("VESK_EXPECT_SAVE_FOLDER");
    if (!expected || std::string(expected) != "documents") GTEST_SKIP() << "a run as Windows 7 tells";
    writeGameFile(folder, "SYSTEM.OXM", kSavingScript);
    for (const wchar_t *name : {L"Docs-한글", L"ドキュメント"}) {
        const DocumentsAt documents(profileFolderW() + L"\\" + name);
        ASSERT_TRUE(documents.ready());
        ASSERT_EQ(runGame(folder).exitCode, 0u);
        wchar_t below[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, "\\メーカー名\\タイトル名\\VESK0003.SAV", -1, below, MAX_PATH);
        EXPECT_NE(GetFileAttributesW((documents.folder() + below).c_str()), INVALID_FILE_ATTRIBUTES)
            << "not saved in the Documents folder";
        const ToolRun list = tool("list");
        EXPECT_EQ(list.exitCode, 0u) << list.err;
        EXPECT_NE(list.out.find("newest: slot 3"), std::string::npos) << list.out;
    }
}

// Output that cannot be written (a pipe nobody reads) ends with 2; /? is the help, as on Windows.
TEST_F(SavesTool, OutputItCannotWriteEndsWithTwo) {
    writeSaves();
    HANDLE reader = nullptr, writer = nullptr;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    ASSERT_TRUE(CreatePipe(&reader, &writer, &inherit, 0));
    CloseHandle(reader);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = writer;
    start.hStdError = writer;
    PROCESS_INFORMATION process{};
    std::string line = "\"" + toolPath() + "\" " + folderArgument() + " list";
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process));
    CloseHandle(writer);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 2u);
    const ToolRun help = tool("/?");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_NE(help.out.find("vesk-saves --version"), std::string::npos) << help.out;
}

TEST_F(SavesTool, InputItCannotUseEndsWithTwo) {
    struct Case {
        std::string arguments;
        const char *says;
    };
    const Case cases[] = {
        {folderArgument() + " show 12", "no slot 12"},
        {folderArgument() + " show 4", "slot 4 holds no save"},
        {"--folder \"" + folder.path + "\\missing\" list", "no folder"},
        {folderArgument() + " frobnicate", "unknown command frobnicate"},
    };
    for (const Case &c : cases) {
        const ToolRun run = tool(c.arguments);
        EXPECT_EQ(run.exitCode, 2u) << c.arguments;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << ": " << run.err;
    }
}

} // namespace
