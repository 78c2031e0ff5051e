/*
 * Serves files from a map held in memory through the four functions of a FileFunctions record,
 * noting what was asked in one shared log. An open appends an entry to a handle table; reads and
 * closes find it again by its number and move its position or mark it closed. All state is global,
 * so clearMemoryFiles has to run between tests that must not see each other's files, limits or
 * counts.
 */
#include "memory_files.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

struct OpenFile {
    const Bytes *bytes;
    size_t position;
    bool open;
};

std::map<std::string, Bytes> files;
std::vector<OpenFile> handles;
MemoryFileLog log;
int failFrom = 0;
int32_t readLimit = 0;

OpenFile *openFile(int32_t file) {
    // Subtracted in 64 bits, so that even INT32_MIN gives a plain negative index. Handle 1002 is
    // entry 2.
    const int64_t index = int64_t(file) - firstMemoryHandle;
    // A handle that was closed counts as foreign too, as its entry stays in the table.
    if (index < 0 || index >= int64_t(handles.size()) || !handles[size_t(index)].open) {
        ++log.foreignHandles;
        return nullptr;
    }
    return &handles[size_t(index)];
}

} // namespace

void addMemoryFile(const std::string &name, const Bytes &bytes) {
    files[name] = bytes;
}

void clearMemoryFiles() {
    files.clear();
    handles.clear();
    log = MemoryFileLog{};
    // Room enough that logging allocates nothing while tests count allocations.
    handles.reserve(1 << 12);
    log.openModes.reserve(1 << 12);
    log.readCounts.reserve(1 << 16);
    log.closedHandles.reserve(1 << 12);
    failFrom = 0;
    readLimit = 0;
}

MemoryFileLog &memoryFileLog() {
    return log;
}

int openMemoryHandles() {
    return int(std::count_if(handles.begin(), handles.end(), [](const OpenFile &f) { return f.open; }));
}

void failMemoryReadsFrom(int readNumber) {
    failFrom = readNumber;
}
void limitMemoryReads(int32_t bytes) {
    readLimit = bytes;
}

FileFunctions memoryFileFunctions() {
    return {memoryOpen, memoryClose, memoryRead, memorySeek};
}

int32_t FILE_CALL memoryOpen(const char *name, int32_t mode) {
    log.openModes.push_back(mode);
    auto found = files.find(name);
    if (found == files.end()) {
        ++log.failedOpens;
        return -1;
    }
    ++log.opens;
    // Entries are only appended, so a closed number is not handed out again before the next clear.
    // The pointer stays good because a map does not move its elements.
    handles.push_back({&found->second, 0, true});
    return firstMemoryHandle + int32_t(handles.size() - 1);
}

int32_t FILE_CALL memoryClose(int32_t file) {
    ++log.closes;
    log.closedHandles.push_back(file);
    OpenFile *f = openFile(file);
    if (f == nullptr) return -1;
    f->open = false;
    return 0;
}

int32_t FILE_CALL memoryRead(int32_t file, void *destination, int32_t count) {
    ++log.reads;
    log.readCounts.push_back(count);
    OpenFile *f = openFile(file);
    if (f == nullptr) return -1;
    if (failFrom > 0 && log.reads >= failFrom) return -1;
    // A negative count asks for 0 bytes; at the end of the file the difference is 0 as well, so
    // the read returns 0.
    size_t n = std::min(size_t(std::max(count, 0)), f->bytes->size() - f->position);
    if (readLimit > 0) n = std::min(n, size_t(readLimit));
    if (n > 0) memcpy(destination, f->bytes->data() + f->position, n);
    f->position += n;
    return int32_t(n);
}

int32_t FILE_CALL memorySeek(int32_t file, int32_t, int32_t) {
    ++log.seeks;
    // Looked up only so that a foreign handle is counted; the seek fails either way.
    openFile(file);
    return -1;
}
