// Temporary folders of the Win32 tests: made empty under the system's temporary folder and
// removed with everything in them.
#pragma once
#include <string>

// Removes a folder and everything in it, read-only files too. The path may end in a backslash.
void removeTree(const std::string &path);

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
