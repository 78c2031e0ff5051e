// Pure text work on paths: the program folder from the command line, joined save names.
#pragma once
#include <cstddef>

inline constexpr size_t kPathCapacity = 260; // at most 259 characters and the NUL

// The folder of the program path at the start of a command line, as the start-up uses it:
// cut at the last backslash of the whole text (a drive root keeps its backslash), a leading
// double quote dropped, empty when there is no backslash. Reads at most the first 1023
// characters of commandLine (longer lines are scanned as if they ended there). Returns false
// when the folder does not fit cap - 1 characters (out is then empty).
bool programFolder(const char *commandLine, char *out, size_t cap);

// folder followed by name into out; false (and out empty) when the result would not fit
// cap - 1 characters, so that no cut name ever reaches a file operation.
bool joinPath(const char *folder, const char *name, char *out, size_t cap);
