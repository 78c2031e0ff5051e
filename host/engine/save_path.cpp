#include "host/engine/save_path.h"

#include <shlobj.h>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "host/engine/save_folder_core.h"
#include "host/engine/scoped.h"

char saveFolder[kPathCapacity];
// Set with saveFolder, on the window's thread before the main window exists; read by every
// thread. The save folder's own name in UTF-16 without a final backslash (empty for the program folder),
// so that its levels can be made again under the name it had.
wchar_t saveFolderWide[MAX_PATH];

void resetSaveFolder() {
    saveFolder[0] = 0;
    saveFolderWide[0] = 0;
}

namespace {
bool append(char *buffer, const char *text) {
    char joined[kPathCapacity];
    if (!joinPath(buffer, text, joined, sizeof joined)) return false;
    memcpy(buffer, joined, sizeof joined);
    return true;
}

bool shellDocumentsFolder(wchar_t (&out)[MAX_PATH]) {
    bool found = false;
    ComReference<IMalloc> shellMalloc;
    if (FAILED(SHGetMalloc(shellMalloc.out())) || !shellMalloc) return false;
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &items)) && items) {
        found = SHGetPathFromIDListW(items, out) != FALSE;
        shellMalloc->Free(items);
    }
    return found;
}

// Room for a folder of MAX_PATH UTF-16 units in any ANSI code page (UTF-8 takes up to 3 bytes
// for each).
constexpr size_t kAnsiCapacity = 3 * MAX_PATH + 1;

// text in the ANSI code page, as the A functions name files; false when that code page cannot
// hold it exactly (a best fit such as "é" to "e", or a default character, names another folder).
bool exactAnsi(const wchar_t *text, char (&out)[kAnsiCapacity]) {
    // Code page 65001 takes neither the flag nor the default-character report: the round trip
    // below tells it.
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text, -1, out, int(sizeof out), nullptr,
                            utf8 ? nullptr : &usedDefault) <= 0 ||
        usedDefault)
        return false;
    wchar_t back[MAX_PATH];
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out, -1, back, MAX_PATH) > 0 && wcscmp(back, text) == 0;
}

} // namespace

DocumentsFunction readDocumentsFolder = shellDocumentsFolder;

void resetSaveSeams() {
    readDocumentsFolder = shellDocumentsFolder;
    moveFileReplacing = MoveFileExA;
}

namespace {
// The save folder's two levels below Documents, as the game's texts hold them (code page 932).
constexpr char kMakerName[] = "メーカー名";
constexpr char kTitleName[] = "タイトル名";

bool isFolderW(const wchar_t *path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The user's Documents folder without a final backslash; false when the shell gives none.
bool documentsFolder(wchar_t (&out)[MAX_PATH]) {
    out[0] = 0;
    if (!readDocumentsFolder(out)) return false;
    out[MAX_PATH - 1] = 0;
    size_t length = wcslen(out);
    // The shell may end it in a backslash. Cut in UTF-16, where a backslash is always one: in
    // code page 932 the byte 5C also ends characters such as 表 and ソ.
    if (length > 0 && out[length - 1] == L'\\') out[--length] = 0;
    return length > 0;
}

// Documents\maker\title with the names read in codePage (0: the ANSI code page), as a run under
// that code page made them; false where the code page is missing or the path does not fit.
bool folderInCodePage(const wchar_t *documents, unsigned codePage, wchar_t (&out)[MAX_PATH]) {
    const UINT page = codePage ? codePage : CP_ACP;
    wchar_t maker[64], title[64];
    if (MultiByteToWideChar(page, 0, kMakerName, -1, maker, 64) <= 0 ||
        MultiByteToWideChar(page, 0, kTitleName, -1, title, 64) <= 0)
        return false;
    size_t used = 0;
    for (const wchar_t *part :
         {documents, L"\\", static_cast<const wchar_t *>(maker), L"\\", static_cast<const wchar_t *>(title)}) {
        const size_t length = wcslen(part);
        if (used + length >= MAX_PATH) return false;
        memcpy(out + used, part, length * sizeof(wchar_t));
        used += length;
    }
    out[used] = 0;
    return true;
}

// An existing folder's name in the ANSI code page: its own where that holds it exactly, else its
// short form. The A functions would name another folder by a best fit; the short name, where the
// volume keeps one, is as fixed as the folder. False without either.
bool ansiName(const wchar_t *folder, char (&out)[kAnsiCapacity]) {
    wchar_t named[MAX_PATH];
    return ansiNamedFolder(folder, named) && exactAnsi(named, out);
}

// The save folder by the rule of the Windows version's Documents folder: Documents (by its short
// form when the code page cannot name it whole) and the two names in the ANSI code page, ending
// in a backslash; false where the code page names neither form of Documents (the saves then
// stay in the program folder) or the folder leaves no room for the longest save name (they
// would be lost there). maker, title: where the
// two levels end, to make them.
bool documentsRuleFolder(const wchar_t *documents, char (&out)[kPathCapacity], size_t *maker, size_t *title) {
    char folder[kAnsiCapacity];
    if (!ansiName(documents, folder)) return false;
    char path[kPathCapacity];
    if (!joinPath(folder, "", path, sizeof path) || !append(path, "\\") || !append(path, kMakerName)) return false;
    *maker = strlen(path);
    if (!append(path, "\\") || !append(path, kTitleName)) return false;
    *title = strlen(path);
    if (!append(path, "\\") || !saveFolderFits(strlen(path))) return false;
    memcpy(out, path, sizeof path);
    return true;
}

// An existing folder by a name the A functions reach, ending in a backslash: its own name, else
// its short form; false when neither does or the longest save name would not fit.
bool reachableFolder(const wchar_t *folder, char (&out)[kPathCapacity]) {
    char ansi[kAnsiCapacity];
    if (!ansiName(folder, ansi)) return false;
    char path[kPathCapacity];
    if (!joinPath(ansi, "\\", path, sizeof path) || !saveFolderFits(strlen(path))) return false;
    memcpy(out, path, sizeof path);
    return true;
}

// The newest last-write time among the game's save files in folder (empty: the current one).
uint64_t newestSave(const char *folder) {
    char pattern[kPathCapacity];
    if (!joinPath(folder, "VESK*.SAV", pattern, sizeof pattern)) return 0;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    uint64_t newest = 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !isGameSaveName(found.cFileName)) continue;
        const uint64_t time =
            uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32 | found.ftLastWriteTime.dwLowDateTime;
        if (time > newest) newest = time;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return newest;
}

// A candidate's record for the log.
void noteCandidate(SaveFolderChoice &note, CandidateKind kind, unsigned codePage, FolderSkip skip,
                   const wchar_t *folder, bool exists, uint64_t newest) {
    if (note.count >= kFolderCandidates) return;
    FolderCandidate &candidate = note.candidates[note.count++];
    candidate = FolderCandidate{kind, codePage, skip, exists, newest, {}};
    const size_t length = wcslen(folder);
    if (length < MAX_PATH) wmemcpy(candidate.folder, folder, length + 1);
}

void chooseSaveFolder(char (&out)[kPathCapacity], wchar_t (&wide)[MAX_PATH], bool create, const char *programFolder,
                      SaveFolderChoice &note) {
    out[0] = 0;
    wide[0] = 0;
    note = SaveFolderChoice{};
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    const bool documentsByVersion =
        GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 6;
    note.documentsByVersion = documentsByVersion;

    // Every folder an earlier run could have used: Documents under the names of each code page
    // the system may have had (a player switches it, or runs the game in a compatibility mode
    // that reports an older Windows), and the program folder, last.
    constexpr size_t kForms = sizeof kFolderNameCodePages / sizeof kFolderNameCodePages[0];
    struct Candidate {
        char ansi[kPathCapacity];
        wchar_t wide[MAX_PATH];
    };
    Candidate candidates[kForms + 1] = {};
    FolderFinding findings[kForms + 1] = {};
    size_t count = 0;
    size_t ruleIndex = kForms + 1, maker = 0, title = 0;
    wchar_t documents[MAX_PATH];
    // Without a documents folder the saves stay in the program folder rather than going to the
    // root of the current drive.
    note.documentsFound = documentsFolder(documents);
    if (note.documentsFound) {
        for (unsigned codePage : kFolderNameCodePages) {
            Candidate &candidate = candidates[count];
            const CandidateKind kind = codePage == 0 ? CandidateKind::documentsRule : CandidateKind::documentsOther;
            if (!folderInCodePage(documents, codePage, candidate.wide)) {
                noteCandidate(note, kind, codePage, FolderSkip::codePageMissing, L"", false, 0);
                continue;
            }
            bool seen = false;
            for (size_t i = 0; i < count; ++i) seen = seen || lstrcmpiW(candidates[i].wide, candidate.wide) == 0;
            const bool exists = isFolderW(candidate.wide);
            if (seen) {
                noteCandidate(note, kind, codePage, FolderSkip::sameAsEarlier, candidate.wide, exists, 0);
                continue;
            }
            if (codePage == 0) {
                // The folder the rule makes, whether or not it is there yet.
                if (!documentsRuleFolder(documents, candidate.ansi, &maker, &title)) {
                    char named[kAnsiCapacity];
                    const FolderSkip skip = ansiName(documents, named) ? FolderSkip::tooLong : FolderSkip::notNameable;
                    noteCandidate(note, kind, codePage, skip, candidate.wide, exists, 0);
                    continue;
                }
                ruleIndex = count;
            } else if (!exists || !reachableFolder(candidate.wide, candidate.ansi)) {
                char named[kAnsiCapacity];
                const FolderSkip skip = !exists                           ? FolderSkip::absent
                                        : ansiName(candidate.wide, named) ? FolderSkip::tooLong
                                                                          : FolderSkip::notNameable;
                noteCandidate(note, kind, codePage, skip, candidate.wide, exists, 0);
                continue;
            }
            findings[count] = {exists, exists ? newestSave(candidate.ansi) : 0};
            noteCandidate(note, kind, codePage, FolderSkip::none, candidate.wide, exists, findings[count].newest);
            ++count;
        }
    }
    const size_t programIndex = count;
    findings[count++] = {true, newestSave(programFolder)};
    noteCandidate(note, CandidateKind::program, 0, FolderSkip::none, L"", true, findings[programIndex].newest);
    // Only when no folder holds a save does the Windows version decide.
    const size_t preferred = documentsByVersion && ruleIndex < programIndex ? ruleIndex : programIndex;
    const size_t chosen = chooseSaveFolder(findings, count, preferred);
    // The note holds the passed-by folders too: the chosen one is found by its kind and order.
    for (size_t i = 0, usable = 0; i < note.count; ++i) {
        if (note.candidates[i].skip != FolderSkip::none) continue;
        if (usable++ == chosen) note.chosen = i;
    }
    if (chosen == programIndex) return;
    Candidate &winner = candidates[chosen];
    if (chosen == ruleIndex && create) {
        winner.ansi[maker] = 0;
        CreateDirectoryA(winner.ansi, nullptr);
        winner.ansi[maker] = '\\';
        winner.ansi[title] = 0;
        CreateDirectoryA(winner.ansi, nullptr);
        winner.ansi[title] = '\\';
    }
    memcpy(out, winner.ansi, sizeof winner.ansi);
    memcpy(wide, winner.wide, sizeof winner.wide);
}
} // namespace

bool ansiNamedFolder(const wchar_t *folder, wchar_t (&out)[MAX_PATH]) {
    char ansi[kAnsiCapacity];
    const size_t length = wcslen(folder);
    if (length >= MAX_PATH) return false;
    if (exactAnsi(folder, ansi)) {
        wmemcpy(out, folder, length + 1);
        return true;
    }
    const DWORD units = GetShortPathNameW(folder, out, MAX_PATH);
    return units > 0 && units < MAX_PATH && exactAnsi(out, ansi);
}

void findSaveFolder(char (&out)[kPathCapacity], bool create, const char *programFolder) {
    wchar_t wide[MAX_PATH];
    SaveFolderChoice note;
    chooseSaveFolder(out, wide, create, programFolder, note);
}

void fixSaveFolder(SaveFolderChoice *choice) {
    SaveFolderChoice note;
    chooseSaveFolder(saveFolder, saveFolderWide, true, "", choice ? *choice : note);
}

bool remakeSaveFolder() {
    if (!saveFolderWide[0]) return false;
    wchar_t level[MAX_PATH];
    memcpy(level, saveFolderWide, sizeof level);
    // Only the game's own two levels: a Documents folder that is gone is the player's to make.
    size_t cut = wcslen(level);
    while (cut > 0 && level[cut - 1] != L'\\') --cut;
    if (cut == 0) return false;
    level[cut - 1] = 0;
    CreateDirectoryW(level, nullptr);
    CreateDirectoryW(saveFolderWide, nullptr);
    return isFolderW(saveFolderWide);
}

PathText savePath(const char *name) {
    PathText result;
    joinPath(saveFolder, name, result.text, sizeof result.text);
    return result;
}
