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
