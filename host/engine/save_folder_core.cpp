/*
 * Recognises the game's saves by name, picks the folder whose saves are newest and gives the
 * reason for that pick. Nothing is read from the disk and no state is kept: the caller supplies
 * what was found. folderReasonOf works on a finished choice, so the candidates, their count and
 * the chosen index must be filled in before it is called.
 */
#include "host/engine/save_folder_core.h"

#include <cstring>

namespace {
// ASCII letters in either case against upper-case ones.
bool sameLetters(const char *name, const char *expected, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 'a' + 'A') : name[i];
        if (c != expected[i]) return false;
    }
    return true;
}
} // namespace

bool isGameSaveName(const char *name) {
    const size_t length = strlen(name);
    if (length == 11) return sameLetters(name, "VESKSYS.SAV", 11) || sameLetters(name, "VESKSUB.SAV", 11);
    if (length != 12 || !sameLetters(name, "VESK", 4) || !sameLetters(name + 8, ".SAV", 4)) return false;
    int number = 0;
    for (size_t i = 4; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + (name[i] - '0');
    }
    // Slots 0 to 9 and 1000 to 1009 count: vesk1009.sav passes, VESK0010.SAV does not.
    return number <= 9 || (number >= 1000 && number <= 1009);
}

size_t chooseSaveFolder(const FolderFinding *findings, size_t count, size_t preferred) {
    size_t chosen = preferred;
    uint64_t newest = preferred < count && findings[preferred].usable ? findings[preferred].newest : 0;
    for (size_t i = 0; i < count; ++i) {
        // Only a strictly newer folder takes over: with times 50, 70 and 70 and the first one
        // preferred, the second is chosen.
        if (!findings[i].usable || findings[i].newest <= newest) continue;
        newest = findings[i].newest;
        chosen = i;
    }
    return chosen;
}

FolderReason folderReasonOf(const SaveFolderChoice &choice) {
    if (choice.chosen < choice.count && choice.candidates[choice.chosen].newest > 0) return FolderReason::newestSaves;
    if (choice.chosen < choice.count && choice.candidates[choice.chosen].kind != CandidateKind::program)
        return FolderReason::documentsByVersion;
    if (!choice.documentsByVersion) return FolderReason::programBeforeVista;
    if (!choice.documentsFound) return FolderReason::programWithoutDocuments;
    return FolderReason::programDocumentsUnusable;
}
