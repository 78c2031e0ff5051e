// Temporary folders of the Win32 tests: made empty under the system's temporary folder and
// removed with everything in them.
#pragma once
#include <cstdint>
#include <string>

// Removes a folder and everything in it, read-only files too. The path may end in a backslash.
void removeTree(const std::string &path);

// A file's last-write time (UTC, 100 ns steps from 1601): set, false when it could not be; read,
// 0 when the file is not there.
bool setLastWrite(const std::string &path, uint64_t ticks);
uint64_t lastWrite(const std::string &path);

// The path of a new empty folder under the temporary folder, without a trailing backslash:
// "vesk-<tag>-<process>-<count>", removed first if a killed run left it.
std::string makeTempFolder(const char *tag);

// A temporary folder for the span of a scope.
class TempFolder {
  public:
    explicit TempFolder(const char *tag) : path_(makeTempFolder(tag)) {}
    ~TempFolder() { removeTree(path_); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; } // without a trailing backslash
    std::string file(const char *name) const { return path_ + "\\" + name; }
    // Writes a file of the folder whole; false when it could not.
    bool write(const char *name, const std::string &bytes) const;

  private:
    std::string path_;
};
