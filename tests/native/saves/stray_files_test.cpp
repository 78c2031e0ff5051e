// Which names of the save folder are scratch files of the game's own writes: every temporary
// name of every name written there, the earlier builds' "NAME.tmp" and the empty files that
// clear a temporary name, against look-alikes that belong to a player or another program.
#include "host/saves/stray_files_core.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/engine/paths.h"

namespace {

struct NameCase {
    const char *name;
    ScratchKind kind;
    const char *of;
};

TEST(StrayFiles, TellTheGamesScratchNamesFromLookAlikes) {
    const NameCase cases[] = {
        {"VESK0003.SA~", ScratchKind::temporary, "VESK0003.SAV"},
        {"VESK0003.S1~", ScratchKind::temporary, "VESK0003.SAV"},
        {"VESK0003.S9~", ScratchKind::temporary, "VESK0003.SAV"},
        {"VESK0003.BM~", ScratchKind::temporary, "VESK0003.BMP"},
        {"VESK1009.B4~", ScratchKind::temporary, "VESK1009.BMP"},
        {"VESKSYS.SA~", ScratchKind::temporary, "VESKSYS.SAV"}, // the copies' too
        {"VESKSUB.S2~", ScratchKind::temporary, "VESKSUB.SAV"},
        {"VESK.I~", ScratchKind::temporary, "VESK.ID"},
        {"VESK.7~", ScratchKind::temporary, "VESK.ID"},
        {"VESKSYS.BA~", ScratchKind::temporary, "VESKSYS.BAD"}, // a restore writes kept-aside files back
        {"vesk0003.sa~", ScratchKind::temporary, "VESK0003.SAV"},
        {"VESK0003.SAV.tmp", ScratchKind::earlier, "VESK0003.SAV"},
        {"VESKSYS.SA1.tmp", ScratchKind::earlier, "VESKSYS.SA1"},
        {"VESK.ID.TMP", ScratchKind::earlier, "VESK.ID"},
        {"VES1A2B.TMP", ScratchKind::own, ""},
        {"VESA.TMP", ScratchKind::own, ""},
        {"ves0f.tmp", ScratchKind::own, ""},
        {"VESFFFF.TMP", ScratchKind::own, ""},
        // The files themselves, and what only looks like a scratch name.
        {"VESK0003.SAV", ScratchKind::none, ""},
        {"VESKSYS.SA1", ScratchKind::none, ""},
        {"VESKSYS.BAD", ScratchKind::none, ""},
        {"VESK.ID", ScratchKind::none, ""},
        {"VES.TMP", ScratchKind::none, ""},
        {"VESX.TMP", ScratchKind::none, ""},
        {"VESK.TMP", ScratchKind::none, ""},
        {"VES12345.TMP", ScratchKind::none, ""},
        {"VES1A2B.TMP.tmp", ScratchKind::none, ""},
        {"VES1A2B.TXT", ScratchKind::none, ""},
        {"notes~", ScratchKind::none, ""},
        {"VESK0010.SA~", ScratchKind::none, ""}, // no slot 10
        {"VESK0999.SA~", ScratchKind::none, ""},
        {"VESK0003.S0~", ScratchKind::none, ""},
        {"VESK0003.SAV~", ScratchKind::none, ""},
        {"VESK0003.SA~.tmp", ScratchKind::none, ""},
        {"VESK0003.tmp", ScratchKind::none, ""},
        {"VESK0003.SAV.tmp.bak", ScratchKind::none, ""},
        {"VESK0003.SA~ ", ScratchKind::none, ""},
        {"VESKSYS.SAV.old", ScratchKind::none, ""},
        {"DATA.OXK", ScratchKind::none, ""},
        {"", ScratchKind::none, ""},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchName found = scratchNameOf(c.name);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_STREQ(found.of, c.of);
    }
}

// Every temporary name of every written name is one, and no written name is: the start never
// takes a save for a scratch file.
TEST(StrayFiles, EveryTemporaryNameOfEveryWrittenNameAndNoSave) {
    std::set<std::string> written;
    char name[kFailureNameCapacity];
    for (size_t i = 0; i < kWrittenNames; ++i) {
        ASSERT_TRUE(writtenSaveName(i, name)) << i;
        written.insert(name);
    }
    EXPECT_FALSE(writtenSaveName(kWrittenNames, name));
    EXPECT_EQ(written.size(), kWrittenNames);
    for (const char *expected :
         {"VESKSYS.SAV", "VESKSUB.SA2", "VESK0000.SAV", "VESK1009.BMP", "VESK.ID", "VESKSUB.BA9"})
        EXPECT_EQ(written.count(expected), 1u) << expected;
    for (const std::string &save : written) {
        SCOPED_TRACE(save);
        EXPECT_EQ(scratchNameOf(save.c_str()).kind, ScratchKind::none);
        for (int attempt = 0; attempt <= kTemporaryAlternates; ++attempt) {
            char temporary[kScratchNameCapacity];
            ASSERT_TRUE(temporaryPath(save.c_str(), temporary, sizeof temporary, attempt));
            const ScratchName found = scratchNameOf(temporary);
            EXPECT_EQ(found.kind, ScratchKind::temporary) << temporary;
            EXPECT_EQ(written.count(found.of), 1u) << temporary;
        }
        EXPECT_EQ(scratchNameOf((save + ".tmp").c_str()).kind, ScratchKind::earlier);
    }
}

} // namespace
