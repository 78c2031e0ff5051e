// At start the scratch files that an earlier run's writes left in the save folder go, by their
// names alone: what another program holds open, a folder at such a name, what a link points to
// and every look-alike stay.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/engine/save_path.h"
#include "host/saves/stray_files.h"
#include "tests/win32/saves/saves_fixture.h"

namespace {

using StrayFiles = FreshHostProcess;

TEST_F(StrayFiles, GoAtStartUnlessHeldOrAFolder) {
    SaveFolder made;
    enum Kind { kFile, kHeld, kEmptyFolder, kFullFolder };
    struct Entry {
        const char *name;
        Kind kind;
        bool goes;
    };
    const Entry entries[] = {
        {"VESK0003.SA~", kFile, true},
        {"VESK0003.S4~", kFile, true},
        {"VESK1009.BM~", kFile, true},
        {"VESKSYS.SA~", kFile, true},
        {"VESKSUB.S9~", kFile, true},
        {"VESK.I~", kFile, true},
        {"vesk.1~", kFile, true},
        {"VESK0003.SAV.tmp", kFile, true},
        {"VES1A2B.TMP", kFile, true},
        {"VESA.TMP", kFile, true},
        // The saves themselves and look-alikes of other programs.
        {"VESK0003.SAV", kFile, false},
        {"VESKSYS.SA1", kFile, false},
        {"VESKSYS.BAD", kFile, false},
        {"VESK.ID", kFile, false},
        {"VES.TMP", kFile, false},
        {"VESX.TMP", kFile, false},
        {"VESK0010.SA~", kFile, false},
        {"notes~", kFile, false},
        // Held by another program, or a folder, at a scratch name.
        {"VESK0005.SA~", kHeld, false},
        {"VESK0006.SA~", kEmptyFolder, false},
        {"VESK0007.S1~", kFullFolder, false},
    };
    std::set<std::string> staying;
    for (const Entry &entry : entries) {
        const std::string path = made.path(entry.name);
        if (entry.kind == kEmptyFolder || entry.kind == kFullFolder) {
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << entry.name;
        } else {
            writeFileBlock(path, Bytes(entry.name, entry.name + 4));
        }
        if (entry.kind == kFullFolder) writeFileBlock(path + "\\kept", {'k'});
        if (!entry.goes) staying.insert(entry.name);
    }
    {
        const FileHolder holder(made.path("VESK0005.SA~"), 0);
        ASSERT_TRUE(holder.holding());
        removeStrayScratchFiles();
    }
    EXPECT_EQ(namesIn(made.path("")), staying);
    for (const Entry &entry : entries) {
        if (!entry.goes && entry.kind != kEmptyFolder && entry.kind != kFullFolder) {
            EXPECT_EQ(readFileBlock(made.path(entry.name)), Bytes(entry.name, entry.name + 4)) << entry.name;
        }
    }
    EXPECT_EQ(readFileBlock(made.path("VESK0007.S1~\\kept")), Bytes{'k'});

    // Once nothing holds it, the next start takes it away.
    removeStrayScratchFiles();
    staying.erase("VESK0005.SA~");
    EXPECT_EQ(namesIn(made.path("")), staying);
}

// Links that an earlier run left at scratch names (made from the Linux side by the fixture
// leftover_links.sh): a link to a file goes itself and what it points to stays; a link to a
// folder stays as a folder would.
TEST_F(StrayFiles, ALinkGoesItselfNeverWhatItPointsTo) {
    const std::string links = leftoverLinksFolder();
    ASSERT_FALSE(links.empty()) << "run through CTest, whose fixture makes the links";
    const std::string folder = links + "\\stray\\";
    ASSERT_EQ(namesIn(folder), (std::set<std::string>{"VESK0004.S2~", "VESK0005.BM~"})) << "the fixture's links";
    strcpy(saveFolder, folder.c_str());
    removeStrayScratchFiles();
    resetSaveFolder();
    EXPECT_TRUE(nameIsFree(folder + "VESK0004.S2~")) << "the link stayed";
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"VESK0005.BM~"});
    EXPECT_EQ(readFileBlock(links + "\\outside\\stray-target"), (Bytes{'s', 't', 'r', 'a', 'y'}));
    EXPECT_EQ(readFileBlock(links + "\\outside\\folder\\kept"), (Bytes{'k', 'e', 'p', 't'}));
}

} // namespace
