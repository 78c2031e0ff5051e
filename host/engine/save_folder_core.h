// Which of the folders an earlier run could have saved in is the save folder. Pure: no
// windows.h; the Win32 layer (save_path.cpp) lists the folders and what they hold.
#pragma once
#include <cstddef>
#include <cstdint>

// Whether a file name is one of the game's saves: a system save or a slot file, in any case of
// letters (as the file system compares them). Settings, pictures, earlier copies and temporary
// files are not: they tell nothing of the player's progress, or are copies of it.
bool isGameSaveName(const char *name);

// The code pages whose forms of the folder names an earlier run could have made, as the A
// functions name them: the system's own (0 here, the ANSI code page), the Japanese one the
// names are written in, and the one of most systems outside Japan, from which players of
// Japanese games switch.
inline constexpr unsigned kFolderNameCodePages[] = {0, 932, 1252};

// What one folder that may hold the saves was found holding.
struct FolderFinding {
    bool usable;     // it exists and the A functions can name it
    uint64_t newest; // the newest last-write time of its save files; 0 when it holds none
};
// The folder that holds the newest save files; among equal times, the one the rule chose
// (preferred), then the earliest. When none holds any, preferred.
size_t chooseSaveFolder(const FolderFinding *findings, size_t count, size_t preferred);

// How the start chose the save folder, for the log: every folder looked at, in the order looked
// at, and what was found there.
enum class FolderSkip : uint8_t {
    none,            // looked at: it may hold the saves
    codePageMissing, // the system lacks the code page, or the path is too long for it
    sameAsEarlier,   // the same folder as one looked at before, under another code page's names
    notNameable,     // the ANSI code page names neither it nor its short form
    tooLong,         // no room in it for the longest save name
    absent,          // not there (only the rule's own folder is made when missing)
};
enum class CandidateKind : uint8_t {
    documentsRule,  // Documents\メーカー名\タイトル名 under the ANSI code page's names: the rule's folder
    documentsOther, // the same under the names of another code page
    program,        // the program folder
};
struct FolderCandidate {
    CandidateKind kind;
    unsigned codePage; // the code page whose names were used (0: the ANSI code page)
    FolderSkip skip;
    bool exists;
    uint64_t newest;     // the newest save's last-write time, 0 for none
    wchar_t folder[260]; // its path as found (empty for the program folder)
};
inline constexpr size_t kFolderCandidates = sizeof kFolderNameCodePages / sizeof kFolderNameCodePages[0] + 1;
struct SaveFolderChoice {
    bool documentsByVersion; // the Windows version puts new saves under Documents (NT 6 or later)
    bool documentsFound;     // the shell gave a Documents folder
    FolderCandidate candidates[kFolderCandidates];
    size_t count;
    size_t chosen; // the index of the folder taken
};
enum class FolderReason : uint8_t {
    newestSaves,              // it holds the newest saves of every folder looked at
    documentsByVersion,       // no folder holds saves, and the Windows version wants Documents
    programBeforeVista,       // no folder holds saves, and the Windows version is older than Vista
    programWithoutDocuments,  // no folder holds saves, and the shell gave no Documents folder
    programDocumentsUnusable, // no folder holds saves, and the rule's Documents folder cannot be used
};
FolderReason folderReasonOf(const SaveFolderChoice &choice);
