#include "host/saves/stray_files.h"

#include <windows.h>
#include <cstring>

#include "host/engine/paths.h"
#include "host/engine/save_path.h"
#include "host/engine/scoped.h"
#include "host/saves/stray_files_core.h"

namespace {
// The names taken from one reading of the folder, which ends before anything goes: clearing a
// name makes and removes a file of the host's own in the same folder.
constexpr size_t kNamesAtOnce = 256;
constexpr int kReadings = 8;

// Takes name away unless something keeps it; true when it went.
bool removeStray(const char *folder, const char *name) {
    char path[kPathCapacity];
    if (!joinPath(folder, name, path, sizeof path)) return false;
    {
        // No sharing at all: a file that another program has open stays.
        const OwnedHandle probe(CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!probe.valid() || !GetFileInformationByHandle(probe.handle, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
    }
    // An empty file of our own is renamed over the name, which replaces a link itself where a
    // delete may remove what it points to (Wine's does), and which fails for a file that someone
    // opened since. Then that file of ours goes.
    char own[MAX_PATH];
    if (!GetTempFileNameA(folder, "VES", 0, own)) return false;
    if (!MoveFileExA(own, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(own);
        return false;
    }
    const OwnedHandle mine(CreateFileA(path, DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return mine.valid();
}
} // namespace

void removeStrayScratchFiles() {
    // An empty save folder is the program folder, the current one.
    const char *folder = saveFolder[0] ? saveFolder : ".\\";
    char pattern[kPathCapacity];
    if (!joinPath(folder, "*", pattern, sizeof pattern)) return;
    for (int reading = 0; reading < kReadings; ++reading) {
        char names[kNamesAtOnce][kScratchNameCapacity];
        size_t count = 0;
        bool more = false;
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA(pattern, &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            // A folder at such a name stays where it is.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                scratchNameOf(found.cFileName).kind == ScratchKind::none)
                continue;
            more = count == kNamesAtOnce;
            if (!more) memcpy(names[count++], found.cFileName, strlen(found.cFileName) + 1);
        } while (!more && FindNextFileA(search, &found));
        FindClose(search);
        size_t removed = 0;
        for (size_t i = 0; i < count; ++i) removed += removeStray(folder, names[i]) ? 1 : 0;
        if (!more || removed == 0) return;
    }
}
