// The Linux side of vesk-saves: POSIX files and today's offset from UTC.
#include "tools/saves/tool_platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/engine/paths.h"
#include "host/saves/slot_save_core.h"

namespace {
// FILETIME counts 100 ns steps, 10000000 to the second, so one second past the Unix epoch is this
// value plus 10000000.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull; // 1970-01-01 in FILETIME steps

// A folder that already ends in a slash gets no second one, so "/" and "VESK.LOG" give
// "/VESK.LOG"; an empty folder leaves the bare name, relative to the current directory.
std::string pathOf(const std::string &folder, const std::string &name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Today's offset from UTC, applied to every file time as Windows does it.
int64_t localOffsetTicks() {
    const time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    // tm_gmtoff is in seconds east of UTC: two hours ahead is 7200, which makes 72000000000 ticks;
    // west of UTC the result is negative.
    return int64_t(parts.tm_gmtoff) * 10000000;
}

// Reads up to size bytes; the count read, which is short only at the file's end or an error.
size_t readUpTo(int file, uint8_t *bytes, size_t size) {
    size_t done = 0;
    // One read may deliver less than asked, so the loop goes on from done; a signal that
    // interrupts it is retried, not taken for the end.
    while (done < size) {
        const ssize_t got = read(file, bytes + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

// Continues after partial writes until every byte is out. On a failed write errno is left for the
// caller to report; an empty vector succeeds without a write.
bool writeAll(int file, const std::vector<uint8_t> &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(file, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

void takeTime(const struct stat &info, int64_t offset, FolderFile *entry) {
    entry->timeRead = true;
    entry->writeTime =
        kUnixEpochTicks + uint64_t(info.st_mtim.tv_sec) * 10000000 + uint64_t(info.st_mtim.tv_nsec / 100);
    // The sum is made in signed arithmetic because the offset can be negative.
    entry->localTime = uint64_t(int64_t(entry->writeTime) + offset);
    entry->civil = civilOfFileTime(entry->localTime);
}

// Failures are not returned but put into entry->problem, so the entry stays in the image and
// copySet can skip and name it.
void readEntry(const std::string &path, int64_t offset, FolderFile *entry) {
    // Never blocking: a FIFO or a device opens at once and is then refused as no regular file.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (file < 0) {
        // Taken before the stat calls below, which may overwrite errno.
        entry->problem = strerror(errno);
        // Another program's lock or a missing permission: the game still sees its time.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) takeTime(info, offset, entry);
        // A folder normally opens for reading and is caught by fstat further down; this covers one
        // that may not be opened, where being a folder matters more than the open error.
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            entry->problem = "it is a folder";
            entry->notFile = true;
        }
        return;
    }
    // Asked of the open descriptor, not the path, so type, size and time belong to the very file
    // that is read, even if the name is replaced meanwhile.
    if (fstat(file, &info) != 0) {
        entry->problem = strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        entry->problem = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
        entry->notFile = true;
    } else {
        takeTime(info, offset, entry);
        entry->size = uint64_t(info.st_size);
        const uint64_t limit = readLimit(entry->name);
        // A file exactly as long as the limit still counts as whole; one byte more and only its
        // header is read.
        entry->whole = entry->size <= limit;
        const size_t wanted = size_t(entry->whole ? entry->size : std::min<uint64_t>(entry->size, kSlotHeaderSize));
        entry->bytes.resize(wanted);
        // Meeting the end of the file sets no errno, so a value left by an earlier call would
        // otherwise be reported as the reason.
        errno = 0;
        const size_t got = readUpTo(file, entry->bytes.data(), wanted);
        if (got != wanted) entry->problem = errno ? strerror(errno) : "it became shorter while it was read";
    }
    close(file);
}
} // namespace

bool folderNameable(const std::string &, FolderKind) {
    return true;
}

bool folderExists(const std::string &folder, FolderKind) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeFolder(const std::string &folder, std::string *reason) {
    // An existing name makes mkdir fail too, so callers ask folderExists first. The mode is
    // narrowed by the umask.
    if (mkdir(folder.c_str(), 0777) == 0) return true;
    *reason = strerror(errno);
    return false;
}

bool sameFolder(const std::string &first, const std::string &second) {
    struct stat a {
    }, b{};
    // Device and inode together identify a folder, so a link or another spelling of the path is
    // recognised too; an inode number alone is unique only within one device.
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool folderEmpty(const std::string &folder) {
    DIR *dir = opendir(folder.c_str());
    // A folder that cannot be opened counts as not empty, so a backup refuses it.
    if (!dir) return false;
    bool empty = true;
    while (const dirent *entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = false;
    closedir(dir);
    return empty;
}

bool listFolder(const std::string &folder, FolderKind, std::vector<std::string> *names, std::string *reason) {
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        *reason = strerror(errno);
        return false;
    }
    while (const dirent *entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names->push_back(entry->d_name);
    closedir(dir);
    return true;
}

bool readFiles(const std::string &folder, FolderKind kind, const std::vector<std::string> &names, FolderImage *image,
               std::string *reason) {
    std::vector<std::string> present;
    if (!listFolder(folder, kind, &present, reason)) return false;
    // Taken once, so that all entries of one image are converted with the same offset.
    const int64_t offset = localOffsetTicks();
    for (const std::string &name : names) {
        // As Wine finds a file: the exact name first, else one that differs only in case.
        std::vector<std::string> alike;
        bool exact = false;
        for (const std::string &other : present) {
            if (other == name) exact = true;
            else if (strcasecmp(other.c_str(), name.c_str()) == 0) alike.push_back(other);
        }
        if (!exact && alike.empty()) continue;
        // With the exact name there, one other spelling is already a clash: "VESKSYS.BAD and
        // vesksys.bad". Without it, a single variant is simply the match and only two or more
        // clash.
        if (exact ? !alike.empty() : alike.size() > 1) {
            std::string clash = exact ? name : "";
            for (const std::string &other : alike) clash += (clash.empty() ? "" : " and ") + other;
            image->caseClashes.push_back(clash);
        }
        FolderFile entry;
        entry.name = name;
        entry.diskName = exact ? name : alike.front();
        readEntry(pathOf(folder, entry.diskName), offset, &entry);
        image->files.push_back(std::move(entry));
    }
    return true;
}

bool writeReplacing(const std::string &folder, FolderKind, const std::string &name, const std::vector<uint8_t> &bytes,
                    uint64_t writeTime, std::string *reason) {
    char temporary[kPathCapacity];
    if (!temporaryPath(name.c_str(), temporary, sizeof temporary)) {
        *reason = "no temporary name";
        return false;
    }
    // Both paths lie in the same folder, so the rename below stays within one file system, which
    // it needs.
    const std::string path = pathOf(folder, name), fresh = pathOf(folder, temporary);
    // What holds the temporary name goes first: unlink takes a link itself, never its target,
    // and rmdir only an empty folder. The file is then made new, never through a link.
    for (const std::string &leftover : {path + ".tmp", fresh})
        if (unlink(leftover.c_str()) != 0 && errno == EISDIR) rmdir(leftover.c_str());
    // O_EXCL makes this fail if something still holds the name, such as a folder that was not
    // empty and so survived rmdir.
    const int file = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) {
        *reason = std::string("cannot make ") + temporary + ": " + strerror(errno);
        return false;
    }
    // For a writeTime of 1.5 s past the epoch this gives 1, and the remainder 5000000 times 100
    // gives 500000000 ns. For 0, which copySet passes when no time was read, the subtraction
    // wraps, but the result is then not used.
    const long long seconds = (long long)((writeTime - kUnixEpochTicks) / 10000000);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(seconds), long((writeTime - kUnixEpochTicks) % 10000000 * 100)}};
    bool done = writeAll(file, bytes);
    // Set after the data, since writing would renew the time, and before fsync, so that the time
    // is flushed with it.
    if (done && writeTime >= kUnixEpochTicks) done = futimens(file, times) == 0;
    if (done) done = fsync(file) == 0;
    // Saved at once, because close and unlink may change errno before the reason is built.
    int error = errno;
    // A late write error can surface at close; it counts only if nothing failed earlier, so the
    // first reason is kept.
    if (close(file) != 0 && done) {
        done = false;
        error = errno;
    }
    // Until this step the old file is untouched; rename then swaps in the finished one in a single
    // step.
    if (done && rename(fresh.c_str(), path.c_str()) != 0) {
        done = false;
        error = errno;
    }
    if (!done) {
        unlink(fresh.c_str());
        *reason = strerror(error);
    }
    return done;
}

namespace {
// A file of /proc as its NUL-separated fields.
std::vector<std::string> procFields(const std::string &path) {
    std::vector<std::string> fields;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return fields;
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(file, chunk, sizeof chunk)) > 0 && text.size() < (1u << 20)) text.append(chunk, size_t(got));
    close(file);
    // The NUL that ends the last field adds no empty one: "a", NUL, "b", NUL gives two fields.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\0', at);
        fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return fields;
}

// Resolves links and dots so that paths can be compared as text; empty when the path does not
// resolve.
std::string realOf(const std::string &path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

// Expects resolved paths. The slash check keeps "/home/a/.wine2" from counting as inside
// "/home/a/.wine".
bool within(const std::string &path, const std::string &folder) {
    return !folder.empty() &&
           (path == folder ||
            (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/'));
}
} // namespace

bool gameRunning(const std::string &folder) {
    const std::string saves = realOf(folder);
    DIR *proc = opendir("/proc");
    if (!proc || saves.empty()) {
        if (proc) closedir(proc);
        return false;
    }
    bool running = false;
    while (const dirent *entry = readdir(proc)) {
        // Only the numbered entries of /proc are processes. Once a match is found, the remaining
        // entries are just skipped.
        if (running || entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        // Wine shows a Windows program's own command line, its path first.
        const std::vector<std::string> line = procFields(base + "/cmdline");
        // Kernel threads have an empty command line, as do processes whose file could not be read.
        if (line.empty()) continue;
        const std::string &program = line.front();
        // Both separators count, as the path may be in Windows or Unix form.
        const size_t slash = program.find_last_of("\\/");
        const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
        if (strcasecmp(name.c_str(), "VESK.exe") != 0) continue;
        std::string prefix, home;
        for (const std::string &variable : procFields(base + "/environ")) {
            if (variable.rfind("WINEPREFIX=", 0) == 0) prefix = variable.substr(11);
            if (variable.rfind("HOME=", 0) == 0) home = variable.substr(5);
        }
        // Without WINEPREFIX, Wine uses .wine in the home folder.
        if (prefix.empty() && !home.empty()) prefix = home + "/.wine";
        const std::string realPrefix = realOf(prefix);
        // The saves under its prefix (Documents, or a program folder on drive C), or in the
        // program's own folder.
        if (within(saves, realPrefix)) running = true;
        // Started by a Unix path (wine /games/vesk/VESK.exe), or by a path on a drive of the prefix.
        if (!running && program[0] == '/') running = realOf(program.substr(0, slash)) == saves;
        // Wine keeps its drives as links in dosdevices, named in lower case. "D:\games\VESK.exe"
        // becomes the target of "d:" plus "/games", with the program's name cut off at the last
        // separator.
        if (!running && program.size() > 3 && program[1] == ':' && slash != std::string::npos) {
            std::string unixPath = realPrefix + "/dosdevices/" + char(tolower(program[0])) + ":";
            unixPath = realOf(unixPath) + "/" + program.substr(3, slash - 3);
            for (char &c : unixPath)
                if (c == '\\') c = '/';
            running = realOf(unixPath) == saves;
        }
    }
    closedir(proc);
    return running;
}

// No folder is looked for here, so run asks for --folder when none was given.
bool gameSaveFolder(std::string *) {
    return false;
}

bool writeText(const std::string &utf8, bool toError) {
    FILE *stream = toError ? stderr : stdout;
    // The flush matters: fwrite may only fill the buffer, and a full disk or closed pipe would
    // then go unnoticed.
    return fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() && fflush(stream) == 0;
}

std::string localStamp() {
    const time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    char stamp[32];
    // Exact only to the second; planRestore appends "-2" and upwards when the name is taken.
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    return stamp;
}

const char *pathSeparator() {
    return "/";
}

// A leading slash starts an absolute path on this system.
bool slashOptions() {
    return false;
}
