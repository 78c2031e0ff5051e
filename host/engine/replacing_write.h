// The whole-file replacement that every save, thumbnail and settings write goes through: a
// file is never left half written, and a failed write leaves the old one as it was.
#pragma once
#include <windows.h>
#include <cstddef>

#include "host/engine/paths.h"

struct ByteSpan {
    const void *data;
    size_t size;
};

// What a failed replacing write ran into: the step that failed, and when a folder was in its
// way, that folder (at the file's own name, or at every temporary name: the usual one is named;
// empty otherwise).
struct WriteBlock {
    char folder[kPathCapacity];
    WriteStep step;
};

// Replaces the file at path whole: the parts are written to its temporary name (temporaryPath:
// the last character turned into '~') in the same folder, created new (a leftover file or link
// there is taken away first, never written through; an empty folder is removed; what cannot be
// taken away, such as a folder with anything in it, is left and the next alternate name of the
// same pattern is used instead), flushed to the disk and moved over the old file in one step,
// retried a little while another program holds the fresh file. On any failure the old file is
// left as it was, false comes back, and GetLastError() gives the reason of the step that failed
// (the create, a write, the flush or the move). lastWrite: the last-write time the new file
// keeps (a copy of an earlier file keeps that file's), or null for the time of the write.
// block: where given, the folder in the way of a failed write.
bool writeFileReplacing(const char *path, const ByteSpan *parts, size_t count, const FILETIME *lastWrite = nullptr,
                        WriteBlock *block = nullptr);
// How often the move is tried, 50 ms apart, while another program holds the fresh file.
inline constexpr int kMoveAttempts = 10;
// The move of a replacing write, MoveFileExA. A seam for tests, which make it fail as a program
// holding the fresh file would (Wine lets a rename pass over an open file); set only while no
// write runs.
using MoveFileFunction = BOOL(WINAPI *)(LPCSTR from, LPCSTR to, DWORD flags);
extern MoveFileFunction moveFileReplacing;
