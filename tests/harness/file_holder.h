// Another program's hold on a file, as a sync tool or a virus scanner takes it: the file opened
// with no sharing at all, so that nobody else can open, replace or move it meanwhile.
#pragma once
#include <windows.h>

#include <string>
#include <thread>

class FileHolder {
  public:
    // Held from construction until ms later (closed by a thread of its own), or with ms 0 until
    // the destruction. holding() tells whether the file could be opened.
    FileHolder(const std::string &path, DWORD ms);
    ~FileHolder();
    FileHolder(const FileHolder &) = delete;
    FileHolder &operator=(const FileHolder &) = delete;
    bool holding() const { return opened_; }

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool opened_ = false;
    std::thread closer_;
};
