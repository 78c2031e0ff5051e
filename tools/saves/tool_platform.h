// What vesk-saves needs of the system, in two implementations: POSIX (the Linux program) and
// Win32 (vesk-saves.exe, on the game's own file functions). Folders and names are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/saves/saves_tool_core.h"

// The save folder is named in the system's code page, as the game names it (on Windows: a
// folder that code page cannot hold is one the game cannot use); any other folder in Unicode.
enum class FolderKind { saves, other };
bool folderNameable(const std::string &folder, FolderKind kind);
bool folderExists(const std::string &folder, FolderKind kind);
// Makes the folder itself (not its parents); false with the system's reason otherwise.
bool makeFolder(const std::string &folder, std::string *reason);
// Whether the save folder and another path name one folder, and whether a folder (not the save
// folder) holds no entry at all.
bool sameFolder(const std::string &first, const std::string &second);
bool folderEmpty(const std::string &folder);
// Reads the files of the given names that the folder holds: each whole when the game would read
// it whole, else its first bytes; an entry that cannot be read is kept with its reason. False,
// with the reason, only when the folder itself cannot be read.
bool readFiles(const std::string &folder, FolderKind kind, const std::vector<std::string> &names, FolderImage *image,
               std::string *reason);
// The names of the folder's entries as it spells them, "." and ".." left out; false with the
// reason when it cannot be listed.
bool listFolder(const std::string &folder, FolderKind kind, std::vector<std::string> *names, std::string *reason);
// The game's replacing write: a temporary file created new beside it (never written through
// whatever held that name), flushed, given the last-write time writeTime, then moved over the
// old one. False with the failed step's reason.
bool writeReplacing(const std::string &folder, FolderKind kind, const std::string &name,
                    const std::vector<uint8_t> &bytes, uint64_t writeTime, std::string *reason);
// Whether VESK.exe runs: on Windows its single-instance mutex exists; on Linux a VESK.exe under
// Wine whose prefix or program folder holds the save folder.
bool gameRunning(const std::string &saveFolder);
// The save folder VESK.exe uses, found by its rule but never made; false where there is none.
bool gameSaveFolder(std::string *folder);
// False when the text could not be written whole (a full disk, a closed pipe).
bool writeText(const std::string &utf8, bool toError);
// The local time now as "YYYYMMDD-hhmmss", for the folder a restore keeps replaced files in.
std::string localStamp();
// What stands between a folder and a name in a path: "\\" on Windows, "/" on Linux.
const char *pathSeparator();
// Whether "/?" asks for the help, as on Windows.
bool slashOptions();
