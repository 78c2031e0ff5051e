/*
 * Opens a file unshared and, if that worked, closes it once: in a timed thread that the destructor
 * joins, or in the destructor.
 */
#include "tests/harness/file_holder.h"

FileHolder::FileHolder(const std::string &path, DWORD ms) {
    file_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    opened_ = file_ != INVALID_HANDLE_VALUE;
    if (ms == 0 || !opened_) return;
    closer_ = std::thread([this, ms] {
        Sleep(ms);
        CloseHandle(file_);
    });
}

FileHolder::~FileHolder() {
    if (closer_.joinable()) closer_.join();
    else if (opened_) CloseHandle(file_);
}
