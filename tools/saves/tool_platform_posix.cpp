// The Linux side of vesk-saves: POSIX files, iconv for code page 932, today's offset from UTC.
#include "tools/saves/tool_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/engine/paths.h"

namespace {
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull; // 1970-01-01 in FILETIME steps

std::string pathOf(const std::string &folder, const std::string &name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Today's offset from UTC, applied to every file time as Windows does it.
int64_t localOffsetTicks() {
    const time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    return int64_t(parts.tm_gmtoff) * 10000000;
}

bool readAll(int file, std::vector<uint8_t> *bytes, size_t size) {
    bytes->resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(file, bytes->data() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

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
} // namespace

bool folderExists(const std::string &folder) {
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeFolder(const std::string &folder) {
    return mkdir(folder.c_str(), 0777) == 0 || (errno == EEXIST && folderExists(folder));
}

bool readFiles(const std::string &folder, const std::vector<std::string> &names, FolderImage *image,
               std::string *unreadable) {
    const int64_t offset = localOffsetTicks();
    for (const std::string &name : names) {
        const std::string path = pathOf(folder, name);
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            if (errno == ENOENT) continue;
            *unreadable = path;
            return false;
        }
        struct stat info {};
        FolderFile entry;
        entry.name = name;
        const bool read =
            fstat(file, &info) == 0 && S_ISREG(info.st_mode) && readAll(file, &entry.bytes, size_t(info.st_size));
        close(file);
        if (!read) {
            *unreadable = path;
            return false;
        }
        entry.timeRead = true;
        entry.writeTime =
            kUnixEpochTicks + uint64_t(info.st_mtim.tv_sec) * 10000000 + uint64_t(info.st_mtim.tv_nsec / 100);
        entry.localTime = uint64_t(int64_t(entry.writeTime) + offset);
        entry.civil = civilOfFileTime(entry.localTime);
        image->files.push_back(std::move(entry));
    }
    return true;
}

bool writeReplacing(const std::string &folder, const std::string &name, const std::vector<uint8_t> &bytes) {
    char temporary[kPathCapacity];
    if (!temporaryPath(name.c_str(), temporary, sizeof temporary)) return false;
    const std::string path = pathOf(folder, name), fresh = pathOf(folder, temporary);
    unlink((path + ".tmp").c_str()); // a leftover of the earlier naming
    const int file = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) return false;
    const bool written = writeAll(file, bytes) && fsync(file) == 0;
    if (close(file) != 0 || !written || rename(fresh.c_str(), path.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

bool gameRunning() {
    return false;
}

bool gameSaveFolder(std::string *) {
    return false;
}

bool cp932Character(const char *bytes, size_t length, std::string *utf8) {
    static iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == iconv_t(-1)) return false;
    char in[2], out[8];
    memcpy(in, bytes, length);
    char *from = in, *to = out;
    size_t inLeft = length, outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &from, &inLeft, &to, &outLeft) == size_t(-1) || inLeft != 0) return false;
    utf8->assign(out, size_t(to - out));
    return true;
}

void writeText(const std::string &utf8, bool toError) {
    fwrite(utf8.data(), 1, utf8.size(), toError ? stderr : stdout);
}
