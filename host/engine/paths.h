// Pure text work on paths: the program folder from the module's path, joined save names.
#pragma once
#include <cstddef>

inline constexpr size_t kPathCapacity = 260; // at most 259 characters and the NUL

// How much of a module's full path names its folder: everything before the last backslash, which
// a drive root keeps (C:\VESK.EXE gives C:\); 0 without a backslash.
size_t moduleFolderLength(const wchar_t *modulePath);

// folder followed by name into out; false (and out empty) when the result would not fit
// cap - 1 characters, so that no cut name ever reaches a file operation.
bool joinPath(const char *folder, const char *name, char *out, size_t cap);

// The longest name the host writes in the save folder ("VESK0000.SAV").
inline constexpr size_t kLongestSaveName = 12;
// Whether a save folder of this many characters (its trailing backslash included) leaves room
// for every name the host writes there.
bool saveFolderFits(size_t folderLength);

// The temporary file that a replacing write of path fills first, in the same folder: the same
// name with its last character turned into '~' ('!' for a name that ends in '~'), so that it
// fits wherever path fits, differs for every name the host writes, and is none that a reader
// opens. attempt 1 to kTemporaryAlternates names another of the same pattern, for when that one
// is taken by something a write cannot remove: the last two characters turned into the digit
// and '~' ("VESK0003.S1~"). False (out empty) for a path without a file name, for a name too
// short for the attempt, or one that does not fit cap - 1.
inline constexpr int kTemporaryAlternates = 9;
bool temporaryPath(const char *path, char *out, size_t cap, int attempt = 0);

// The step of a replacing write (host/engine/save_path.h) at which it failed.
enum class WriteStep {
    none,   // it did not fail
    name,   // the name or its temporary name does not fit, before any system call
    folder, // a folder at the file's own name
    create, // the temporary file
    write,  // writing into it
    time,   // keeping the earlier file's last-write time
    flush,  // flushing it to the disk
    move,   // moving it over the file
};
