// The save folder and the names of files in it. The whole-file replacement that every save,
// thumbnail and settings write goes through is replacing_write.h.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "host/engine/paths.h"
#include "host/engine/replacing_write.h"
#include "host/engine/save_folder_core.h"

// Empty, or a folder path ending in a backslash. Fixed by the entry on the window's thread
// before the main window exists; read by every thread.
extern char saveFolder[kPathCapacity];
// Empty again, as a fresh process has it, for tests.
void resetSaveFolder();

// The save folder: of every folder an earlier run on this machine could have used (the folder
// Documents\メーカー名\タイトル名 under the names of the ANSI code page, of code page 932 and of code page
// 1252, and the program folder), the one holding the newest save files; where none holds any,
// the Windows version's: empty (the program folder) before Vista, where the shell gives no
// documents folder, where the ANSI code page can name neither the documents folder nor its short
// (8.3) form, or where the folder leaves no room for the longest save name; else
// "Documents\メーカー名\タイトル名\" (Documents by its short form when the code page cannot name
// it whole), whose two folders are made with create. A folder found by another code page's names
// is named by its short form where the ANSI code page cannot name it. programFolder: where the
// program folder's saves are looked for (empty: the current directory); out is empty for it.
void findSaveFolder(char (&out)[kPathCapacity], bool create, const char *programFolder = "");
// The user's documents folder in UTF-16 from the shell (SHGetPathFromIDListW); false when it
// gives none. A seam for tests, since Wine's shell always ends the folder in a backslash and gives
// no usable path for a missing one. Set only while no save folder is being found.
using DocumentsFunction = bool (*)(wchar_t (&out)[MAX_PATH]);
extern DocumentsFunction readDocumentsFolder;
// An existing folder as the A functions can name it: folder itself where the ANSI code page holds
// its name exactly, else its short (8.3) form; false without either (out is then undefined).
bool ansiNamedFolder(const wchar_t *folder, wchar_t (&out)[MAX_PATH]);
// Decides saveFolder (and creates its folders). choice: where given, how it was decided.
void fixSaveFolder(SaveFolderChoice *choice = nullptr);
// Any thread: makes the save folder's two levels again after someone removed them while the game
// runs (a player tidying Documents), under the names they had; false for the program folder or
// when they could not be made.
bool remakeSaveFolder();

struct PathText {
    char text[kPathCapacity];
};
// The save folder and name joined; empty when it would not fit in 259 characters.
PathText savePath(const char *name);

// Both seams (readDocumentsFolder and replacing_write.h's moveFileReplacing) back to the
// system's functions, as a fresh process has them, for tests.
void resetSaveSeams();
