// Runs a function when the scope ends, however it ends (an ASSERT returns early): what a test
// changes in its prefix (the display mode, a registry value) is put back by the guard.
#pragma once
#include <utility>

template <class Undo> class ScopeExit {
  public:
    explicit ScopeExit(Undo undo) : undo_(std::move(undo)) {}
    ~ScopeExit() { undo_(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

  private:
    Undo undo_;
};
