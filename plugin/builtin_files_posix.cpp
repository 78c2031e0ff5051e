// The built-in file functions on open, read, lseek and close, with the same contract as the
// Windows ones: read-only, results as int32, -1 on failure.
#include "plugin/builtin_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

int32_t builtinOpen(const char *name, int32_t mode) {
    if (mode != 0) return -1;
    const int file = ::open(name, O_RDONLY | O_CLOEXEC);
    return file < 0 ? -1 : file;
}

int32_t builtinClose(int32_t file) {
    return ::close(file) == 0 ? 0 : -1;
}

int32_t builtinRead(int32_t file, void *destination, int32_t count) {
    if (count < 0) return -1;
    ssize_t got;
    do got = ::read(file, destination, size_t(count));
    while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : int32_t(got);
}

int32_t builtinSeek(int32_t file, int32_t offset, int32_t origin) {
    static const int whences[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    const off_t position = ::lseek(file, offset, whences[origin]);
    return position < 0 || position > INT32_MAX ? -1 : int32_t(position);
}

} // namespace

const FileFunctions builtinFileFunctions = {builtinOpen, builtinClose, builtinRead, builtinSeek};
