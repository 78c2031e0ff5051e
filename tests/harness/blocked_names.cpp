#include "tests/harness/blocked_names.h"

#include <windows.h>

#include "host/engine/paths.h"
#include "tests/harness/temp_folder.h"

TemporaryNamesBlocked::TemporaryNamesBlocked(const std::string &path) {
    ready_ = true;
    for (int attempt = 0; attempt <= kTemporaryAlternates; ++attempt) {
        char name[kPathCapacity];
        if (!temporaryPath(path.c_str(), name, sizeof name, attempt)) {
            ready_ = false;
            break;
        }
        folders_.push_back(name);
        const std::string inside = folders_.back() + "\\inside";
        const HANDLE file = CreateDirectoryA(name, nullptr)
                                ? CreateFileA(inside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)
                                : INVALID_HANDLE_VALUE;
        if (file == INVALID_HANDLE_VALUE) ready_ = false;
        else CloseHandle(file);
    }
    if (folders_.empty()) folders_.push_back("");
}

TemporaryNamesBlocked::~TemporaryNamesBlocked() {
    for (const std::string &folder : folders_)
        if (!folder.empty()) removeTree(folder);
}
