#include "standin/oxm/trace_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex traceLock;
}

void traceLine(const std::string &line) {
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("OXM_TRACE", path, sizeof path);
    if (length == 0 || length >= sizeof path) return;
    std::string bytes = line + "\n";
    // Opened and closed per line: readers see every line at once, and the file can be
    // removed whenever the engine is not writing.
    std::lock_guard<std::mutex> hold(traceLock);
    // Tests append lines of their own to the same file from another process, and Wine's
    // appends seek to the end and then write: the two take turns by this mutex.
    static HANDLE appending = CreateMutexA(nullptr, FALSE, kTraceAppendMutex);
    if (appending) WaitForSingleObject(appending, 5000);
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (appending) ReleaseMutex(appending);
}

void traceFormat(const char *format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) return;
    if (size_t(length) < sizeof buffer) {
        traceLine(buffer);
        return;
    }
    std::string longer(size_t(length) + 1, '\0');
    va_start(args, format);
    vsnprintf(longer.data(), longer.size(), format, args);
    va_end(args);
    longer.resize(size_t(length));
    traceLine(longer);
}

std::string traceText(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escape[5];
            snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

std::string traceText(const char *text) {
    if (!text) return "null";
    return traceText(std::string(text));
}

std::string traceHandle(const void *handle) {
    if (!handle) return "null";
    char buffer[16];
    snprintf(buffer, sizeof buffer, "0x%08X", unsigned(uintptr_t(handle)));
    return buffer;
}
