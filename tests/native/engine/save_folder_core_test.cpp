// Which folder holds the saves: the game's save names, and the newest folder's win.
#include <gtest/gtest.h>

#include "host/engine/save_folder_core.h"

namespace {

// Besides the two fixed names, only slots 0000 to 0009 and 1000 to 1009 count, in upper or lower
// case. The table tries the numbers just outside both ranges: 0010, 0999 and 1010. Four digits are
// required, so VESK00003.SAV is refused although its number would be 3.
TEST(SaveFolderChoice, OnlyTheGamesSavesCount) {
    const struct {
        const char *name;
        bool save;
    } cases[] = {
        {"VESKSYS.SAV", true},   {"vesksub.sav", true},   {"VESK0000.SAV", true},   {"VESK0009.SAV", true},
        {"Vesk1000.Sav", true},  {"VESK1009.SAV", true},  {"VESK0010.SAV", false},  {"VESK0999.SAV", false},
        {"VESK1010.SAV", false}, {"VESK.ID", false},      {"VESKSYS.SA1", false},   {"VESK0003.SA~", false},
        {"VESK0003.BMP", false}, {"VESK00x3.SAV", false}, {"VESK00003.SAV", false}, {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(isGameSaveName(c.name), c.save) << c.name;
}

// Each finding is whether the folder is usable, then the time of its newest save, with 0 for no
// saves. The latest time among usable folders wins. On a tie the preferred index wins if it is
// among the tied, otherwise the lowest one: 10, 70, 70, 0 with 0 preferred gives 1. When no folder
// has saves the preferred index comes back as it is, even if that folder is unusable, as in the
// first row.
TEST(SaveFolderChoice, TheNewestSavesWinAndTiesGoToTheRule) {
    const struct {
        const char *what;
        FolderFinding findings[4];
        size_t preferred;
        size_t chosen;
    } cases[] = {
        {"none holds any", {{false, 0}, {true, 0}, {false, 0}, {true, 0}}, 0, 0},
        {"none, the program folder preferred", {{true, 0}, {true, 0}, {false, 0}, {true, 0}}, 3, 3},
        {"one holds saves", {{false, 0}, {true, 0}, {true, 50}, {true, 0}}, 0, 2},
        {"the newest", {{true, 40}, {true, 70}, {true, 50}, {true, 60}}, 3, 1},
        {"a tie with the preferred", {{true, 70}, {true, 70}, {true, 50}, {true, 70}}, 3, 3},
        {"a tie among others: the earliest", {{true, 10}, {true, 70}, {true, 70}, {true, 0}}, 0, 1},
        {"an unusable folder never wins", {{false, 90}, {true, 70}, {true, 0}, {true, 0}}, 0, 1},
    };
    for (const auto &c : cases) EXPECT_EQ(chooseSaveFolder(c.findings, 4, c.preferred), c.chosen) << c.what;
}

} // namespace

namespace {
// The braces fill FolderCandidate by position, so a change in the order of its fields must be
// followed here. Only kind, skip and newest differ between the cases.
FolderCandidate candidate(CandidateKind kind, FolderSkip skip, uint64_t newest) {
    return FolderCandidate{kind, 0, skip, true, newest, {}};
}

// folderReasonOf explains a choice already made and does not choose. A chosen folder that holds
// saves gives newestSaves, whatever the version says. Without saves, the version flag,
// documentsFound and the skip of the Documents candidate decide: in the last row Documents is
// preferred by version and was found, but it is notNameable, so the program folder at index 1 is
// reported as programDocumentsUnusable.
TEST(SaveFolderChoice, TheReasonForTheFolderTaken) {
    const auto rule = CandidateKind::documentsRule, other = CandidateKind::documentsOther,
               program = CandidateKind::program;
    const struct {
        const char *what;
        bool byVersion, documentsFound;
        FolderCandidate candidates[3];
        // count is how many of the three candidates the row fills, and chosen is an index below
        // it.
        size_t count, chosen;
        FolderReason reason;
    } cases[] = {
        {"Documents holds the newest saves",
         true,
         true,
         {candidate(rule, FolderSkip::none, 5), candidate(program, FolderSkip::none, 3)},
         2,
         0,
         FolderReason::newestSaves},
        {"the program folder holds them, on Vista",
         true,
         true,
         {candidate(rule, FolderSkip::none, 0), candidate(program, FolderSkip::none, 3)},
         2,
         1,
         FolderReason::newestSaves},
        {"another code page's Documents holds them",
         false,
         true,
         {candidate(rule, FolderSkip::none, 0), candidate(other, FolderSkip::none, 9),
          candidate(program, FolderSkip::none, 0)},
         3,
         1,
         FolderReason::newestSaves},
        {"no saves, Vista",
         true,
         true,
         {candidate(rule, FolderSkip::none, 0), candidate(program, FolderSkip::none, 0)},
         2,
         0,
         FolderReason::documentsByVersion},
        {"no saves, XP",
         false,
         true,
         {candidate(rule, FolderSkip::none, 0), candidate(program, FolderSkip::none, 0)},
         2,
         1,
         FolderReason::programBeforeVista},
        {"no saves, no Documents",
         true,
         false,
         {candidate(program, FolderSkip::none, 0)},
         1,
         0,
         FolderReason::programWithoutDocuments},
        {"no saves, Documents the code page cannot name",
         true,
         true,
         {candidate(rule, FolderSkip::notNameable, 0), candidate(program, FolderSkip::none, 0)},
         2,
         1,
         FolderReason::programDocumentsUnusable},
    };
    for (const auto &c : cases) {
        // A fresh, zeroed choice for each row, so that no candidate of a longer row is left behind
        // in a shorter one.
        SaveFolderChoice choice{};
        choice.documentsByVersion = c.byVersion;
        choice.documentsFound = c.documentsFound;
        for (size_t i = 0; i < c.count; ++i) choice.candidates[i] = c.candidates[i];
        choice.count = c.count;
        choice.chosen = c.chosen;
        EXPECT_EQ(folderReasonOf(choice), c.reason) << c.what;
    }
}
} // namespace
