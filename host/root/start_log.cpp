/*
 * Writes the log's account of how a run starts and ends: the versions, code pages and folders it
 * found, the save folder it settled on, a refusal if there was one, and the exit code. The
 * functions build a LogLine piece by piece and pass it to logEvent, or give a fixed sentence to
 * logText. They keep no state and decide nothing; callers hand in the results, except that
 * logSaveFolderChoice also reads the global saveFolder, so that must be settled before it runs.
 */
#include "host/root/start_log.h"

#include "host/engine/host_log.h"
#include "host/engine/host_text.h"
#include "host/engine/save_path.h"
#include "vesk_version.h"

namespace {
// Given 5, 1, 2600 and "Service Pack 3" it appends "5.1.2600 Service Pack 3"; a null or empty
// service pack leaves no trailing space.
void appendVersion(LogLine &line, DWORD major, DWORD minor, DWORD build, const wchar_t *servicePack) {
    logAppendNumber(line, major);
    logAppend(line, ".");
    logAppendNumber(line, minor);
    logAppend(line, ".");
    logAppendNumber(line, build);
    if (servicePack && servicePack[0]) {
        logAppend(line, " ");
        logAppendWide(line, servicePack);
    }
}

// ntdll is in every process: it is looked up, never loaded by a bare name.
FARPROC ntdllFunction(const char *name) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? GetProcAddress(ntdll, name) : nullptr;
}

// What Windows reports to the program (a compatibility mode changes it) and what RtlGetVersion
// says it is; under Wine, Wine's own version too.
void logWindowsVersion() {
    LogLine line{};
    logAppend(line, "Windows reported ");
    OSVERSIONINFOW reported{};
    // The system reads this size to tell which form of the structure it was given, so it must be
    // set before the call.
    reported.dwOSVersionInfoSize = sizeof reported;
    if (GetVersionExW(&reported))
        appendVersion(line, reported.dwMajorVersion, reported.dwMinorVersion, reported.dwBuildNumber,
                      reported.szCSDVersion);
    else logAppend(line, "?");
    logAppend(line, "; actual ");
    using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);
    OSVERSIONINFOW actual{};
    actual.dwOSVersionInfoSize = sizeof actual;
    // Looked up at run time, so an ntdll without the export costs only a "?" in the line rather
    // than the program's start.
    const auto rtlGetVersion =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void *>(ntdllFunction("RtlGetVersion")));
    // The result is an NTSTATUS, where 0 means success.
    if (rtlGetVersion && rtlGetVersion(&actual) == 0)
        appendVersion(line, actual.dwMajorVersion, actual.dwMinorVersion, actual.dwBuildNumber, actual.szCSDVersion);
    else logAppend(line, "?");
    using WineVersionFunction = const char *(__cdecl *)();
    // Windows' own ntdll has no such export: the lookup gives null there and the line ends after
    // the actual version.
    if (const auto wineVersion =
            reinterpret_cast<WineVersionFunction>(reinterpret_cast<void *>(ntdllFunction("wine_get_version")))) {
        logAppend(line, "; Wine ");
        logAppend(line, wineVersion());
    }
    logEvent(line);
}
} // namespace

void logStart(const wchar_t *programFolder) {
    logText("start: VESK " VESK_VERSION_TEXT);
    logWindowsVersion();
    LogLine line{};
    logAppend(line, "code pages: ANSI ");
    logAppendNumber(line, GetACP());
    logAppend(line, ", OEM ");
    logAppendNumber(line, GetOEMCP());
    logAppend(line, textCodePageInstalled() ? ", 932 installed" : ", 932 missing (texts in English)");
    logEvent(line);
    // A fresh record, or the folder would be appended to the code page text already logged.
    line = LogLine{};
    logAppend(line, "program folder: ");
    logAppendWide(line, programFolder);
    logEvent(line);
}

namespace {
void appendCandidateName(LogLine &line, const FolderCandidate &candidate) {
    if (candidate.kind == CandidateKind::program) {
        logAppend(line, "the program folder");
        return;
    }
    logAppend(line, "Documents under the names of code page ");
    // A code page of 0 is written as "ANSI", any other by its number, such as 932.
    if (candidate.codePage) logAppendNumber(line, candidate.codePage);
    else logAppend(line, "ANSI");
    if (candidate.folder[0]) {
        logAppend(line, " (");
        logAppendWide(line, candidate.folder);
        logAppend(line, ")");
    }
}
} // namespace

// Logs one line per candidate in index order, then one for the folder taken and the reason.
void logSaveFolderChoice(const SaveFolderChoice &choice) {
    if (!choice.documentsFound) logText("save folder candidate: Documents: the shell gave none");
    for (size_t i = 0; i < choice.count; ++i) {
        const FolderCandidate &candidate = choice.candidates[i];
        LogLine line{};
        logAppend(line, "save folder candidate: ");
        appendCandidateName(line, candidate);
        logAppend(line, ": ");
        logAppend(line, folderSkipText(candidate.skip));
        // A skipped candidate gets only its skip text; whether it holds saves is told just for the
        // usable ones.
        if (candidate.skip == FolderSkip::none) {
            logAppend(line,
                      candidate.exists ? (candidate.newest ? ", holds saves" : ", holds no saves") : ", not there yet");
        }
        logEvent(line);
    }
    LogLine line{};
    logAppend(line, "save folder: ");
    if (saveFolder[0]) logAppendSavePath(line, "");
    else logAppend(line, "the program folder");
    logAppend(line, " (");
    // Without a valid index the parentheses stay empty, and nothing is read past the candidates.
    if (choice.chosen < choice.count) appendCandidateName(line, choice.candidates[choice.chosen]);
    logAppend(line, "): ");
    logAppend(line, folderReasonText(folderReasonOf(choice)));
    logEvent(line);
}

void logRefusedStart(const char *what, const wchar_t *name, DWORD error) {
    LogLine line{};
    logAppend(line, "start refused: ");
    logAppend(line, what);
    if (name) {
        logAppend(line, " ");
        logAppendWide(line, name);
    }
    logAppend(line, "; ");
    logAppendReason(line, error);
    logEvent(line);
}

// The 15 in the text is fixed here while depthAccepted makes the decision, so the two must be
// changed together.
void logRefusedDepth(int bitsPerPixel) {
    LogLine line{};
    logAppend(line, "start refused: the screen has ");
    logAppendNumber(line, bitsPerPixel);
    logAppend(line, " bits per pixel, the game needs 15 or more");
    logEvent(line);
}

void logEngineStartFailed(DWORD error) {
    LogLine line{};
    logAppend(line, "engine start failed: OXM_Initialize gave no display window; last ");
    logAppendReason(line, error);
    logEvent(line);
}

// Called last, once runHost has returned and the log has its place; a second copy returns before
// reaching it.
void logExit(int code) {
    LogLine line{};
    logAppend(line, "exit: code ");
    logAppendNumber(line, code);
    logEvent(line);
}
