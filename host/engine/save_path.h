// The save folder, the names of files in it, and the whole-file replacement that every save,
// thumbnail and settings write goes through.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "host/engine/paths.h"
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

struct ByteSpan {
    const void *data;
    size_t size;
};

// What a failed replacing write ran into: the step that failed, and when a folder was in its
// way, that folder (at the file's own name, or at every temporary name: the usual one is named;
// empty otherwise).
struct WriteBlock {
    char folder[kPathCapacity];
    WriteStep step;
};

// Replaces the file at path whole: the parts are written to its temporary name (temporaryPath:
// the last character turned into '~') in the same folder, created new (a leftover file or link
// there is taken away first, never written through; an empty folder is removed; what cannot be
// taken away, such as a folder with anything in it, is left and the next alternate name of the
// same pattern is used instead), flushed to the disk and moved over the old file in one step,
// retried a little while another program holds the fresh file. On any failure the old file is
// left as it was, false comes back, and GetLastError() gives the reason of the step that failed
// (the create, a write, the flush or the move). lastWrite: the last-write time the new file
// keeps (a copy of an earlier file keeps that file's), or null for the time of the write.
// block: where given, the folder in the way of a failed write.
bool writeFileReplacing(const char *path, const ByteSpan *parts, size_t count, const FILETIME *lastWrite = nullptr,
                        WriteBlock *block = nullptr);
// The move of a replacing write, MoveFileExA. A seam for tests, which make it fail as a program
// holding the fresh file would (Wine lets a rename pass over an open file); set only while no
// write runs.
inline constexpr int kMoveAttempts = 10;
using MoveFileFunction = BOOL(WINAPI *)(LPCSTR from, LPCSTR to, DWORD flags);
extern MoveFileFunction moveFileReplacing;
// Both seams back to the system's functions, as a fresh process has them, for tests.
void resetSaveSeams();
