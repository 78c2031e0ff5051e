// What vesk-saves needs of the system, in two implementations: POSIX (the Linux program) and
// Win32 (vesk-saves.exe, on the game's own file functions). Folders and names are UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "tools/saves/saves_tool_core.h"

bool folderExists(const std::string &folder);
// Makes the folder itself (not its parents); true when it exists afterwards.
bool makeFolder(const std::string &folder);
// Reads every file of the given names that the folder holds. False, with the name, when a file
// that is there cannot be read whole.
bool readFiles(const std::string &folder, const std::vector<std::string> &names, FolderImage *image,
               std::string *unreadable);
// The game's replacing write: a temporary file beside it, flushed, then moved over the old one.
bool writeReplacing(const std::string &folder, const std::string &name, const std::vector<uint8_t> &bytes);
// Whether VESK.exe runs (its single-instance mutex exists); always false outside Windows.
bool gameRunning();
// The save folder VESK.exe uses, found by its rule but never made; false where there is none.
bool gameSaveFolder(std::string *folder);
bool cp932Character(const char *bytes, size_t length, std::string *utf8);
void writeText(const std::string &utf8, bool toError);
