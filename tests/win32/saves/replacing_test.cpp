// Saves never lose a game: a write that fails part-way on a full disk, and a process killed
// in the middle of its saves, leave the previous files whole and loadable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <cstdio>
#include <vector>
#include <string>
#include <cwchar>
#include <memory>

#include "host/engine/lifecycle.h"
#include "host/engine/save_failures.h"
#include "host/engine/save_path.h"
#include "host/engine/startup.h"
#include "host/engine/value_blocks.h"
#include "host/engine/value_blocks_core.h"
#include "host/saves/saves.h"
#include "host/settings/settings.h"
#include "host/settings/settings_core.h"
#include "tests/win32/saves/saves_fixture.h"
#include "tests/harness/blocked_names.h"
#include "tests/harness/engine_recorder.h"
#include "tests/harness/trace.h"

namespace {

using LongFolder = FreshHostProcess;
using Leftover = FreshHostProcess;
using KilledSave = FreshHostProcess;
using KilledSaves = FreshHostProcess;

uint64_t freeBytes(const std::string &folder) {
    ULARGE_INTEGER free{}, total{};
    GetDiskFreeSpaceExA(folder.c_str(), &free, &total, nullptr);
    return free.QuadPart;
}

uint64_t totalBytes(const std::string &folder) {
    ULARGE_INTEGER free{}, total{};
    GetDiskFreeSpaceExA(folder.c_str(), &free, &total, nullptr);
    return total.QuadPart;
}

class FullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        const std::string disk = environmentText("VESK_SMALL_DISK");
        if (disk.empty() || totalBytes(windowsPath(disk) + "\\") > 1024 * 1024)
            GTEST_SKIP() << "no small file system mounted at VESK_SMALL_DISK (needs mount rights)";
        folder = windowsPath(disk) + "\\run-" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
        strcpy(saveFolder, folder.c_str());
        installFakeEngine();
        // No files yet: from now on this run writes the system saves.
        EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedNothing);
    }
    void TearDown() override {
        if (folder.empty()) return;
        for (const char *name : {"VESKSYS.SAV", "VESKSUB.SAV", "VESKSYS.SA~", "VESKSUB.SA~", "VESKSYS.SA1",
                                 "VESKSUB.SA1", "VESKSYS.SA2", "VESKSUB.SA2", "filler", "big", "bi~"})
            DeleteFileA((folder + name).c_str());
        EXPECT_TRUE(RemoveDirectoryA(folder.c_str())) << "something was left behind";
    }
    void fill(uint64_t leave) {
        const uint64_t free = freeBytes(folder);
        ASSERT_GT(free, leave);
        writeFileBlock(folder + "filler", Bytes(size_t(free - leave), 0));
    }
    std::string folder;
};

TEST_F(FullDisk, AWriteThatFailsPartWayKeepsTheOldFile) {
    const Bytes old(50000, 0x11);
    const ByteSpan oldParts[] = {{old.data(), old.size()}};
    ASSERT_TRUE(writeFileReplacing((folder + "big").c_str(), oldParts, 1));
    fill(64 * 1024);
    const Bytes fresh(150000, 0x22);
    const ByteSpan parts[] = {{fresh.data(), 100000}, {fresh.data() + 100000, 50000}};
    const bool saved = writeFileReplacing((folder + "big").c_str(), parts, 2);
    const DWORD error = GetLastError();
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, DWORD(ERROR_DISK_FULL)) << "the write's reason, not the cleanup's";
    EXPECT_EQ(readFileBlock(folder + "big"), old);
    EXPECT_FALSE(fileExistsAt(folder + "bi~")) << "the partial file was removed";
}

TEST_F(FullDisk, SystemSavesThatDoNotFitLeaveTheOldOnesLoadable) {
    const Bytes sys = mixedVariables(256, 1, 2, 40), sub = mixedVariables(4096, 3, 4, 41);
    fake.give(0, sys);
    fake.give(256, sub);
    writeSystemSaves();
    const Bytes oldSub = readFileBlock(folder + "VESKSUB.SAV");
    ASSERT_FALSE(oldSub.empty());

    // Room for the small file, not for the large one.
    fill(12 * 1024);
    const Bytes newSys = mixedVariables(256, 5, 6, 42);
    fake.give(0, newSys);
    fake.give(256, mixedVariables(4096, 7, 8, 43));
    writeSystemSaves();
    EXPECT_EQ(readFileBlock(folder + "VESKSUB.SAV"), oldSub);
    EXPECT_FALSE(fileExistsAt(folder + "VESKSUB.SA~"));
    // The player is told which file and why, in the system's words.
    const SaveFailures failures = waitingSaveFailures();
    ASSERT_EQ(failures.count, 1u);
    const SaveFailure &failure = failures.entries[failures.first];
    EXPECT_STREQ(failure.name, "VESKSUB.SAV");
    EXPECT_EQ(failure.error, DWORD(ERROR_DISK_FULL));
    wchar_t text[1024], reason[256] = L"";
    saveFailureText(failure, text, 1024);
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_DISK_FULL, 0, reason, 256,
                   nullptr);
    const std::wstring shown = text;
    EXPECT_EQ(shown.rfind(L"\u30b7\u30b9\u30c6\u30e0\u30c7\u30fc\u30bf", 0), 0u) << "システムデータ…";
    EXPECT_NE(shown.find(L"VESKSUB.SAV"), std::wstring::npos);
    ASSERT_GT(wcslen(reason), 2u);
    EXPECT_NE(shown.find(std::wstring(reason).substr(0, wcslen(reason) - 2)), std::wstring::npos) << "the reason";
    resetSaveFailures();

    fake.handed.clear();
    EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedBoth);
    ASSERT_EQ(fake.handed.size(), 2u);
    EXPECT_EQ(fake.handed[0].bytes, newSys);
    EXPECT_EQ(fake.handed[1].bytes, sub);
}

// A game of one version: its first integer and every text byte tell the version; about 2 MB.
Bytes versionedGame(int32_t version) {
    Bytes block = integerVariables(1, version);
    for (int i = 1; i < 5120; ++i) {
        block.insert(block.end(), {2, 0x90, 0x01}); // 400 bytes of text
        block.insert(block.end(), 400, uint8_t('A' + version % 26));
    }
    return block;
}

// Run by the test below as a separate process, which it kills: saves for ever.
// The move of a replacing write refused, as while another program holds the fresh file: for
// the first `refusals` moves onto a name that ends in `name`, then let through.
struct HeldMove {
    static inline std::string name;
    static inline int refusals = 0;
    static inline int refused = 0;
    static BOOL WINAPI move(LPCSTR from, LPCSTR to, DWORD flags) {
        const std::string target = to;
        if (target.size() >= name.size() && target.compare(target.size() - name.size(), name.size(), name) == 0 &&
            refused < refusals) {
            ++refused;
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        return MoveFileExA(from, to, flags);
    }
    HeldMove(const char *held, int times) {
        name = held;
        refusals = times;
        refused = 0;
        moveFileReplacing = move;
    }
    ~HeldMove() { moveFileReplacing = MoveFileExA; }
};

class HeldFile : public ::testing::Test {
  protected:
    void SetUp() override {
        resetHostProcess();
        folder.install();
        installFakeEngine();
        EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedNothing);
    }
    SaveFolder folder;
};

TEST_F(HeldFile, AHoldShorterThanTheRetriesSaves) {
    const std::string path = folder.path("VESK0001.SAV");
    const Bytes old(100, 1), fresh(200, 2);
    const ByteSpan oldPart[] = {{old.data(), old.size()}}, freshPart[] = {{fresh.data(), fresh.size()}};
    ASSERT_TRUE(writeFileReplacing(path.c_str(), oldPart, 1));
    HeldMove hold("VESK0001.SAV", kMoveAttempts - 1);
    EXPECT_TRUE(writeFileReplacing(path.c_str(), freshPart, 1));
    EXPECT_EQ(HeldMove::refused, kMoveAttempts - 1);
    EXPECT_EQ(readFileBlock(path), fresh);
    EXPECT_FALSE(fileExistsAt(folder.path("VESK0001.SA~")));
}

TEST_F(HeldFile, AHoldLongerThanTheRetriesKeepsTheOldFileAndNoTemporaryOne) {
    const std::string path = folder.path("VESK0001.SAV");
    const Bytes old(100, 1), fresh(200, 2);
    const ByteSpan oldPart[] = {{old.data(), old.size()}}, freshPart[] = {{fresh.data(), fresh.size()}};
    ASSERT_TRUE(writeFileReplacing(path.c_str(), oldPart, 1));
    HeldMove hold("VESK0001.SAV", 1000);
    const bool saved = writeFileReplacing(path.c_str(), freshPart, 1);
    const DWORD error = GetLastError();
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, DWORD(ERROR_SHARING_VIOLATION)) << "the move's reason";
    EXPECT_EQ(HeldMove::refused, kMoveAttempts);
    EXPECT_EQ(readFileBlock(path), old);
    EXPECT_FALSE(fileExistsAt(folder.path("VESK0001.SA~")));
}

// A held second system file: the player keeps the new first file with the previous second one,
// and the pair still loads (each file carries its own seed; the trailer covers the first only).
TEST_F(HeldFile, TheFirstSystemFileIsWrittenWhileTheSecondIsHeld) {
    const Bytes sys = mixedVariables(256, 1, 2, 50), sub = mixedVariables(4096, 3, 4, 51);
    fake.give(0, sys);
    fake.give(256, sub);
    writeSystemSaves();
    const Bytes newSys = mixedVariables(256, 5, 6, 52), newSub = mixedVariables(4096, 7, 8, 53);
    fake.give(0, newSys);
    fake.give(256, newSub);
    {
        HeldMove hold("VESKSUB.SAV", 1000);
        writeSystemSaves();
    }
    fake.handed.clear();
    EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedBoth);
    ASSERT_EQ(fake.handed.size(), 2u);
    EXPECT_EQ(fake.handed[0].bytes, newSys);
    EXPECT_EQ(fake.handed[1].bytes, sub) << "the previous second file";
    EXPECT_FALSE(fileExistsAt(folder.path("VESKSUB.SA~")));
}

// A held thumbnail: the slot file is written, host function 10 answers 0, the catalogue is
// rescanned, and the slot keeps its previous picture.
TEST_F(HeldFile, ASlotFileIsWrittenWhileItsThumbnailIsHeld) {
    HWND window = makeTestWindow();
    startupState.mainWindow = window;
    engineState.engineReady = 1;
    const Bytes first = mixedVariables(5120, 150, 1, 60), second = mixedVariables(5120, 150, 2, 61);
    fake.give(kSlotFirst, first);
    fake.snapshot = plainSnapshot(10, 20, 30);
    EXPECT_EQ(takeInt(saveToSlot(makeIntBlock(4))), 0);
    const Bytes picture = readFileBlock(folder.path("VESK0004.BMP"));
    ASSERT_FALSE(picture.empty());
    setWriteTime(folder.path("VESK0004.SAV"), fileTimeOf(2001, 2, 3, 4, 5));
    rescanSlotCatalogue();
    fake.give(kSlotFirst, second);
    fake.snapshot = plainSnapshot(200, 100, 50);
    {
        HeldMove hold("VESK0004.BMP", 1000);
        BoxWatcher watcher(answersInTurn({IDOK})); // the overwrite question
        EXPECT_EQ(takeInt(saveToSlot(makeIntBlock(4))), 0);
    }
    fake.handed.clear();
    slotSaveState.pendingSlot = 4;
    EXPECT_EQ(takeInt(loadPendingSlot(nullptr)), 0);
    ASSERT_EQ(fake.handed.size(), 1u);
    EXPECT_EQ(fake.handed[0].bytes, second) << "the new game is saved";
    EXPECT_EQ(readFileBlock(folder.path("VESK0004.BMP")), picture) << "the previous picture stays";
    EXPECT_FALSE(fileExistsAt(folder.path("VESK0004.BM~")));
    EXPECT_NE(std::string(catalogueState.slotCatalogue.manualSlots[4].label + 2),
              localMinute(fileTimeOf(2001, 2, 3, 4, 5)))
        << "not rescanned";
    DestroyWindow(window);
}

// The boxes that the failures waiting now open, each answered.
std::vector<BoxSeen> boxesShown() {
    BoxWatcher watcher(answerOk);
    showSaveFailures(nullptr);
    return watcher.boxes();
}

// The system's reason for error, as a box shows it (code page 932), without its line break.
std::string reasonText(DWORD error) {
    wchar_t wide[256] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, wide, 256, nullptr);
    size_t length = wcslen(wide);
    while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' || wide[length - 1] == L' '))
        wide[--length] = 0;
    char text[512];
    WideCharToMultiByte(932, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// A folder that refuses every write (here: every move refused, as while another program holds
// the fresh files) fails each file for one reason: the player hears of it once, in a box that
// says what is not kept from now on. A write that goes through again makes the next failure
// worth a box.
TEST_F(HeldFile, OneReasonInTheFolderIsToldOnceUntilAWriteGoesThrough) {
    resetSaveFailures();
    const Bytes bytes(20, 3);
    const ByteSpan part{bytes.data(), bytes.size()};
    struct Step {
        const char *what;
        const char *name;
        bool refused;
        const char *told; // the first line of the box it opens; null: none
    };
    const Step steps[] = {
        {"the settings", "VESK.ID", true, "設定を保存できませんでした。"},
        {"a slot, for the same reason", "VESK0003.SAV", true, nullptr},
        {"its picture", "VESK0003.BMP", true, nullptr},
        {"the system data", "VESKSYS.SAV", true, nullptr},
        {"the settings again", "VESK.ID", true, nullptr},
        {"a write that goes through", "VESK0004.SAV", false, nullptr},
        {"a slot after it", "VESK0003.SAV", true, "スロット3のセーブデータを保存できませんでした。"},
        {"the settings after it", "VESK.ID", true, nullptr},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        {
            HeldMove hold("", s.refused ? 1000 : 0); // every move
            EXPECT_EQ(writeSaveFile(s.name, &part, 1), !s.refused);
        }
        const std::vector<BoxSeen> boxes = boxesShown();
        ASSERT_EQ(boxes.size(), s.told ? 1u : 0u);
        if (!s.told) continue;
        const std::string &text = boxes[0].text;
        EXPECT_EQ(text.rfind(s.told, 0), 0u) << text;
        EXPECT_NE(text.find(folder.path(s.name)), std::string::npos) << "names the file: " << text;
        EXPECT_NE(text.find(reasonText(ERROR_SHARING_VIOLATION)), std::string::npos) << "the reason: " << text;
        const std::string lasting =
            "\n\nこの状態が続く間、設定とセーブデータは保存されません。このことは今後表示しません。";
        ASSERT_GE(text.size(), lasting.size());
        EXPECT_EQ(text.substr(text.size() - lasting.size()), lasting) << text;
    }
}

// A folder in the way of a file (at its own name, or at every temporary name) is what the box
// names, in the system's own words, instead of a reason that would name the save; it is told
// once for that file, and again once the file could be written.
TEST_F(HeldFile, AFolderInTheWayIsNamedAndToldOnceForItsFile) {
    resetSaveFailures();
    const Bytes bytes(20, 3);
    const ByteSpan part{bytes.data(), bytes.size()};
    const std::string own = folder.path("VESK0003.SAV");
    ASSERT_TRUE(CreateDirectoryA(own.c_str(), nullptr));
    writeFileBlock(own + "\\kept", Bytes(1, 1));
    auto every = std::make_unique<TemporaryNamesBlocked>(folder.path("VESK0005.SAV"));
    ASSERT_TRUE(every->ready());
    struct Step {
        const char *what;
        const char *name;
        bool cleared; // the folders at VESK0005's temporary names are away for this write
        bool saved;
        const char *told;    // the first line of the box it opens; null: none
        std::string blocker; // what the box names
    };
    const Step steps[] = {
        {"a folder at the file's name", "VESK0003.SAV", false, false, "スロット3のセーブデータを保存できませんでした。",
         own},
        {"at its temporary names", "VESK0005.SAV", false, false, "スロット5のセーブデータを保存できませんでした。",
         every->usual()},
        {"the first again", "VESK0003.SAV", false, false, nullptr, ""},
        {"another file written", "VESK0004.SAV", false, true, nullptr, ""},
        {"the first after it", "VESK0003.SAV", false, false, nullptr, ""},
        {"the second, with the folders away", "VESK0005.SAV", true, true, nullptr, ""},
        {"the second blocked again", "VESK0005.SAV", false, false, "スロット5のセーブデータを保存できませんでした。",
         every->usual()},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.cleared) every.reset();
        EXPECT_EQ(writeSaveFile(s.name, &part, 1), s.saved);
        if (s.cleared) {
            every = std::make_unique<TemporaryNamesBlocked>(folder.path("VESK0005.SAV"));
            ASSERT_TRUE(every->ready());
        }
        const std::vector<BoxSeen> boxes = boxesShown();
        ASSERT_EQ(boxes.size(), s.told ? 1u : 0u);
        if (!s.told) continue;
        const std::string &text = boxes[0].text;
        const std::string expected = std::string(s.told) + "\n" + s.blocker +
                                     "\n\n同じ名前のフォルダーがあるため、書き込めません。\n\n"
                                     "このフォルダーがある間、このデータは保存されません。このことは今後表示しません。";
        EXPECT_EQ(text, expected);
    }
    every.reset();
    DeleteFileA((own + "\\kept").c_str());
    RemoveDirectoryA(own.c_str());
}

// A save folder as long as the longest name allows: every file still replaces whole, through a
// temporary name of its own length, and a leftover of the earlier "<name>.tmp" naming goes.
TEST_F(LongFolder, SavesWhereTheFinalNameFits) {
    SaveFolder base;
    std::string folder = base.path("");
    // Folders of up to 21 characters each, until the folder leaves exactly the longest name.
    const size_t target = kPathCapacity - 1 - kLongestSaveName;
    while (folder.size() < target) {
        const size_t remaining = target - folder.size();
        folder += std::string(remaining > 22 ? 20 : remaining - 1, 'd') + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder.size();
    }
    ASSERT_EQ(folder.size() + kLongestSaveName, kPathCapacity - 1);
    const std::string path = folder + "VESK1009.SAV";
    const Bytes old(100, 1), fresh(200, 2);
    const ByteSpan oldPart[] = {{old.data(), old.size()}}, freshPart[] = {{fresh.data(), fresh.size()}};
    ASSERT_TRUE(writeFileReplacing(path.c_str(), oldPart, 1));
    ASSERT_TRUE(writeFileReplacing(path.c_str(), freshPart, 1));
    EXPECT_EQ(readFileBlock(path), fresh);
    EXPECT_FALSE(fileExistsAt(folder + "VESK1009.SA~")) << "the temporary file was left";

    // A shorter folder where the earlier naming fits: its leftover is removed by the next write.
    const std::string shortPath = base.path("VESK0001.SAV");
    writeFileBlock(shortPath + ".tmp", Bytes(3, 9));
    ASSERT_TRUE(writeFileReplacing(shortPath.c_str(), freshPart, 1));
    EXPECT_FALSE(fileExistsAt(shortPath + ".tmp")) << "a leftover of the earlier naming stayed";
    EXPECT_EQ(readFileBlock(shortPath), fresh);
    // Clean up the deep folders (the fixture removes its own tree).
    DeleteFileA(path.c_str());
}

// Whatever holds the temporary name when a write begins (a killed write's file, a folder, a link
// made from the Linux side by the fixture leftover_links.sh) is never written through: it goes
// where that touches nothing else, and otherwise stays while the write takes the next name of
// the same pattern. Only a folder at the file's own name, or at every temporary name, fails the
// write, which then names the folder in its way.
TEST_F(Leftover, IsNeverWrittenThroughAndGoesWhereItCan) {
    const std::string links = leftoverLinksFolder();
    ASSERT_FALSE(links.empty()) << "run through CTest, whose fixture makes the links";
    SaveFolder made;
    enum Kind { kFile, kEmptyFolder, kFullFolder, kLink, kEveryName, kAtTheName };
    struct Case {
        const char *what;
        Kind kind;
        const char *folder; // under the test's folder, or the fixture's for links
        bool saved;
        bool leftoverStays;       // what held the usual temporary name is still there
        const char *outside;      // what the leftover holds or points to, under the same root
        const char *outsideBytes; // what it holds afterwards; null: still missing
        const char *blocker;      // a failed write: the folder it names as in its way
    };
    const Case cases[] = {
        {"a killed write's file", kFile, "file", true, false, nullptr, nullptr, nullptr},
        {"an empty folder", kEmptyFolder, "empty", true, false, nullptr, nullptr, nullptr},
        {"a folder with a file in it", kFullFolder, "full", true, true, "full\\VESK0003.SA~\\kept", "kept", nullptr},
        {"a link to a file", kLink, "link", true, false, "outside\\target", "target", nullptr},
        {"a link to nothing", kLink, "nowhere", true, false, "outside\\missing", nullptr, nullptr},
        {"a link to a folder", kLink, "folder-link", true, true, "outside\\folder\\kept", "kept", nullptr},
        {"a folder at every temporary name", kEveryName, "every", false, false, nullptr, nullptr, "VESK0003.SA~"},
        {"a folder at the file's own name", kAtTheName, "own", false, false, nullptr, nullptr, "VESK0003.SAV"},
    };
    const Bytes old(100, 1), fresh(200, 2);
    const ByteSpan freshPart[] = {{fresh.data(), fresh.size()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = c.kind == kLink ? links + "\\" : made.path("");
        const std::string folder = root + c.folder + "\\";
        if (c.kind != kLink) {
            ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        }
        const std::string path = folder + "VESK0003.SAV", temporary = folder + "VESK0003.SA~";
        if (c.kind == kAtTheName) {
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
            writeFileBlock(path + "\\kept", {'k'});
        } else {
            writeFileBlock(path, old);
        }
        if (c.kind == kFile) writeFileBlock(temporary, Bytes(7, 7));
        if (c.kind == kEmptyFolder || c.kind == kFullFolder) {
            ASSERT_TRUE(CreateDirectoryA(temporary.c_str(), nullptr));
        }
        if (c.kind == kFullFolder) writeFileBlock(temporary + "\\kept", {'k', 'e', 'p', 't'});
        std::unique_ptr<TemporaryNamesBlocked> every;
        if (c.kind == kEveryName) {
            every = std::make_unique<TemporaryNamesBlocked>(path);
            ASSERT_TRUE(every->ready());
        }

        SetLastError(ERROR_SUCCESS);
        WriteBlock block;
        const bool saved = writeFileReplacing(path.c_str(), freshPart, 1, nullptr, &block);
        const DWORD error = GetLastError();
        EXPECT_EQ(saved, c.saved);
        std::set<std::string> left{"VESK0003.SAV"};
        if (c.leftoverStays) left.insert("VESK0003.SA~");
        if (c.saved) {
            EXPECT_EQ(readFileBlock(path), fresh);
            EXPECT_EQ(nameIsFree(temporary), !c.leftoverStays) << "the leftover";
            EXPECT_EQ(namesIn(folder), left) << "nothing else was left";
            EXPECT_STREQ(block.folder, "");
        } else {
            EXPECT_NE(error, DWORD(ERROR_SUCCESS)) << "a failed write says why";
            if (c.kind != kAtTheName) {
                EXPECT_EQ(readFileBlock(path), old);
            }
            EXPECT_EQ(block.folder, folder + c.blocker) << "the folder in the way";
            if (c.kind == kEveryName) {
                every.reset();
            }
            EXPECT_EQ(namesIn(folder), left) << "nothing else was left";
        }
        if (c.outside) {
            const std::string outside = root + c.outside;
            if (c.outsideBytes) {
                EXPECT_EQ(readFileBlock(outside), Bytes(c.outsideBytes, c.outsideBytes + strlen(c.outsideBytes)));
            } else {
                EXPECT_FALSE(fileExistsAt(outside)) << "made where the link points";
            }
        }
    }
}

TEST_F(KilledSave, DISABLED_SavesForever) {
    const std::string folder = environmentText("VESK_SAVES_CHILD_FOLDER");
    ASSERT_FALSE(folder.empty());
    strcpy(saveFolder, folder.c_str());
    installFakeEngine();
    fake.snapshot = plainSnapshot(3, 3, 3);
    engineState.engineReady = 1;
    // What an earlier child left is loaded first, as the game does before it writes.
    takeInt(loadSystemSaves(nullptr));
    for (int32_t version = 1;; ++version) {
        fake.give(kSlotFirst, versionedGame(version));
        fake.give(0, integerVariables(256, version));
        fake.give(256, integerVariables(4096, version));
        saveSlot(1000, nullptr, SaveOrigin::byScript);
        writeSystemSaves();
        clearRecordedEngineCalls();
        fake.givenOut.clear();
    }
}

TEST_F(KilledSave, TheFilesOfAKilledSaveStayWhole) {
    SaveFolder folder;
    const std::string base = folder.path("");
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    SetEnvironmentVariableA("VESK_SAVES_CHILD_FOLDER", base.c_str());
    int leftovers = 0;
    for (int round = 0; round < 5; ++round) {
        std::string command = std::string("\"") + program +
                              "\" --gtest_also_run_disabled_tests --gtest_filter=KilledSave.DISABLED_SavesForever";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
        // Let it get going, then kill it: in odd rounds as soon as a slot file is being written,
        // in even ones wherever it is.
        for (int i = 0; i < 500 && !fileExistsAt(folder.path("VESK1000.SAV")); ++i) Sleep(10);
        if (round % 2) {
            for (int i = 0; i < 100000 && !fileExistsAt(folder.path("VESK1000.SA~")); ++i) Sleep(0);
        } else {
            Sleep(DWORD(150 + 97 * round));
        }
        TerminateProcess(child.hProcess, 9);
        WaitForSingleObject(child.hProcess, 10000);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);

        for (const char *name : {"VESK1000.SA~", "VESK1000.BM~", "VESKSYS.SA~", "VESKSUB.SA~"})
            leftovers += fileExistsAt(folder.path(name));

        // What is on disk is one whole save, whichever.
        installFakeEngine();
        slotSaveState.pendingSlot = 1000;
        ASSERT_EQ(takeInt(loadPendingSlot(nullptr)), 0) << "round " << round;
        ASSERT_EQ(fake.handed.size(), 1u);
        const Bytes &game = fake.handed[0].bytes;
        ASSERT_GE(game.size(), 5u);
        const int32_t version = int32_t(loadU32(game.data() + 1));
        EXPECT_EQ(game, versionedGame(version)) << "round " << round << ": a torn slot file";
        fake.handed.clear();
        EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedBoth) << "round " << round;
        ASSERT_EQ(fake.handed.size(), 2u);
        EXPECT_EQ(fake.handed[0].bytes, integerVariables(256, int32_t(loadU32(fake.handed[0].bytes.data() + 1))));
        EXPECT_EQ(readFileBlock(folder.path("VESK1000.BMP")).size(), 54u + 22500u);
        rescanSlotCatalogue();
        EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[0].slotNumber, 1000);
        EXPECT_EQ(catalogueState.slotCatalogue.autoSlots[0].inUse, 1);
    }
    SetEnvironmentVariableA("VESK_SAVES_CHILD_FOLDER", nullptr);
    printf("killed 5 times; temporary files left behind by the kills: %d\n", leftovers);
    EXPECT_GT(leftovers, 0) << "no kill landed in the middle of a write";
}

// A game of 5120 integer variables, all of them the version that saved it: whole when every
// value equals the first.
Bytes uniformGame(int32_t version) {
    Bytes block;
    for (int i = 0; i < 5120; ++i)
        block.insert(block.end(), {1, uint8_t(version), uint8_t(version >> 8), uint8_t(version >> 16),
                                   uint8_t(uint32_t(version) >> 24)});
    return block;
}

// The child of the many-kills test: saves for ever, in turn a manual slot (asked and agreed to
// overwrite), the next automatic slot, the settings and now and then the system saves.
TEST_F(KilledSaves, DISABLED_SavesEverythingForever) {
    const std::string folder = environmentText("VESK_SAVES_CHILD_FOLDER");
    ASSERT_FALSE(folder.empty());
    strcpy(saveFolder, folder.c_str());
    installFakeEngine();
    fake.snapshot = plainSnapshot(4, 5, 6);
    engineState.engineReady = 1;
    takeInt(loadSystemSaves(nullptr));
    BoxWatcher watcher(answerOk);
    for (int32_t version = 1;; ++version) {
        fake.give(kSlotFirst, uniformGame(version));
        saveSlot(version % kManualSlots, nullptr, SaveOrigin::byScript);
        fake.give(kSlotFirst, uniformGame(version));
        takeInt(saveToSlot(makeIntBlock(-1)));
        WriteSetting("BGM", version % 2 ? 40010 : 40011, SettingStore::tableAndFile);
        if (version % 5 == 0) {
            fake.give(0, integerVariables(256, version));
            fake.give(256, integerVariables(4096, version));
            writeSystemSaves();
        }
        clearRecordedEngineCalls();
        fake.givenOut.clear();
        fake.handed.clear();
    }
}

// Many kills at moments drawn from a seed (VESK_KILLS kills, default 12; VESK_KILL_SEED): after
// every kill each save file present is whole, and no slot that held a save has lost it.
TEST_F(KilledSaves, AfterEveryKillEveryFileIsWholeAndNoSlotIsLost) {
    const int kills = environmentText("VESK_KILLS").empty() ? 12 : atoi(environmentText("VESK_KILLS").c_str());
    const unsigned seed = environmentText("VESK_KILL_SEED").empty()
                              ? 2026u
                              : unsigned(strtoul(environmentText("VESK_KILL_SEED").c_str(), nullptr, 10));
    std::mt19937 random(seed);
    SaveFolder folder;
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    SetEnvironmentVariableA("VESK_SAVES_CHILD_FOLDER", folder.path("").c_str());
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < kManualSlots; ++i) slots.push_back(i);
    for (int32_t i = 0; i < kAutoSlots; ++i) slots.push_back(kFirstAutoSlot + i);
    std::set<int32_t> held; // slots that held a save after an earlier kill
    int landed = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + " of seed " + std::to_string(seed));
        std::string command =
            std::string("\"") + program +
            "\" --gtest_also_run_disabled_tests --gtest_filter=KilledSaves.DISABLED_SavesEverythingForever";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
        // Once it saves, at a moment of its loop drawn from the seed.
        for (int i = 0; i < 500 && !fileExistsAt(folder.path("VESK.ID")); ++i) Sleep(10);
        Sleep(DWORD(random() % 400));
        TerminateProcess(child.hProcess, 9);
        WaitForSingleObject(child.hProcess, 10000);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        for (const char *name : {"VESK.I~", "VESKSYS.SA~", "VESKSUB.SA~"}) landed += fileExistsAt(folder.path(name));

        installFakeEngine();
        for (int32_t slot : slots) {
            char name[16];
            snprintf(name, sizeof name, "VESK%04d.SAV", int(slot));
            landed += fileExistsAt(folder.path((std::string(name, 11) + "~").c_str()));
            if (!fileExistsAt(folder.path(name))) {
                EXPECT_EQ(held.count(slot), 0u) << name << " held a save and lost it";
                continue;
            }
            fake.handed.clear();
            slotSaveState.pendingSlot = slot;
            ASSERT_EQ(takeInt(loadPendingSlot(nullptr)), 0) << name;
            ASSERT_EQ(fake.handed.size(), 1u) << name;
            const Bytes &game = fake.handed[0].bytes;
            ASSERT_EQ(game.size(), 5120u * 5) << name;
            EXPECT_EQ(game, uniformGame(int32_t(loadU32(game.data() + 1)))) << name << ": a torn slot file";
            held.insert(slot);
            snprintf(name, sizeof name, "VESK%04d.BMP", int(slot));
            if (fileExistsAt(folder.path(name))) {
                EXPECT_EQ(readFileBlock(folder.path(name)).size(), 54u + 22500u) << name;
            }
        }
        const Bytes settings = readFileBlock(folder.path("VESK.ID"));
        ASSERT_EQ(settings.size(), 16u);
        // The music value in its set: decoding, which puts the default in place of any other, keeps it.
        const int32_t bgm = storedSetting(settings.data(), settings.size(), 1);
        EXPECT_EQ(decodeSettingsImage(settings.data(), settings.size()).bgmMode, bgm) << bgm;
        if (fileExistsAt(folder.path("VESKSYS.SAV"))) {
            fake.handed.clear();
            EXPECT_EQ(takeInt(loadSystemSaves(nullptr)), kLoadedBoth);
            ASSERT_EQ(fake.handed.size(), 2u);
            const int32_t version = int32_t(loadU32(fake.handed[0].bytes.data() + 1));
            EXPECT_EQ(fake.handed[0].bytes, integerVariables(256, version));
        }
    }
    SetEnvironmentVariableA("VESK_SAVES_CHILD_FOLDER", nullptr);
    printf("killed %d times (seed %u): %zu slots held saves; kills that left a temporary file: %d\n", kills, seed,
           held.size(), landed);
}

} // namespace
