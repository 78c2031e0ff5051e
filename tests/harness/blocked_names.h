// Folders in the way of a replacing write, which it cannot take away: one with a file in it at
// every temporary name of a file (the usual one and each alternate), so that no write of that
// file can be made, for the span of a scope.
#pragma once
#include <string>
#include <vector>

class TemporaryNamesBlocked {
  public:
    explicit TemporaryNamesBlocked(const std::string &path);
    ~TemporaryNamesBlocked();
    TemporaryNamesBlocked(const TemporaryNamesBlocked &) = delete;
    TemporaryNamesBlocked &operator=(const TemporaryNamesBlocked &) = delete;
    bool ready() const { return ready_; }                         // every name is taken by a folder
    const std::string &usual() const { return folders_.front(); } // the first name a write tries

  private:
    std::vector<std::string> folders_;
    bool ready_ = false;
};
