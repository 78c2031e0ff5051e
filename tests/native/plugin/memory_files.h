// File functions as an engine might hand them in: files held in memory, every call counted,
// and reads that can be made to fail or to come in short pieces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

struct MemoryFileLog {
    int opens = 0; // successful opens
    int failedOpens = 0;
    int closes = 0;
    int reads = 0;
    int seeks = 0;
    std::vector<int32_t> openModes;
    std::vector<int32_t> readCounts;    // the byte count of every read asked for
    std::vector<int32_t> closedHandles; // in the order of the closes
    int foreignHandles = 0;             // reads and closes of handles never handed out
};

// Every handle handed out is 1000 and more, so that a handle the plug-in altered is noticed.
constexpr int32_t firstMemoryHandle = 1000;

void addMemoryFile(const std::string &name, const Bytes &bytes);
void clearMemoryFiles(); // forgets files, open handles, failures and the log
MemoryFileLog &memoryFileLog();
int openMemoryHandles();

// From the given read on (counted from 1 over all handles), every read returns -1.
void failMemoryReadsFrom(int readNumber);
// Every read stores at most this many bytes (0: no limit).
void limitMemoryReads(int32_t bytes);

FileFunctions memoryFileFunctions();

int32_t FILE_CALL memoryOpen(const char *name, int32_t mode);
int32_t FILE_CALL memoryClose(int32_t file);
int32_t FILE_CALL memoryRead(int32_t file, void *destination, int32_t count);
int32_t FILE_CALL memorySeek(int32_t file, int32_t offset, int32_t origin);
