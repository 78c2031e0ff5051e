// vesk-saves, the save manager: what it makes of a save folder, on the formats of the host's
// own cores. Pure: no windows.h; the platform layers read the folder and write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/saves/catalogue_core.h"

// One file of the save folder as the platform layer read it.
struct FolderFile {
    std::string name;           // the game's spelling
    std::string diskName;       // as the folder spells it (Linux matches without regard to case)
    std::vector<uint8_t> bytes; // the whole file, or (when !whole) at most its first 16 bytes
    uint64_t size = 0;          // on disk
    bool whole = true;          // false: longer than the game ever reads, so not read whole
    std::string problem;        // non-empty: the entry cannot be read, and why
    // A folder or another entry that is no file (a FIFO, a device): nothing is read or written
    // at its name, so it blocks what the game keeps there. problem says which it is.
    bool notFile = false;
    bool timeRead = false;
    uint64_t writeTime = 0; // last write, UTC, in 100 ns steps from 1601 (as Windows stores it)
    uint64_t localTime = 0; // the same converted as the game converts it: today's offset from UTC
    CivilTime civil{};      // localTime split into its parts
};

// The files of the save folder that the tool knows: the game's and leftovers of its writes.
struct FolderImage {
    std::vector<FolderFile> files;
    // Names on disk that differ only in case from a name of the set and from each other (Linux).
    std::vector<std::string> caseClashes;
    std::string location;        // the folder read, named first in the reports; empty: not named
    std::string separator = "/"; // between the folder and a name, in the paths that reports give
};

// Every name the tool looks for in a save folder: the set that a backup copies (system saves,
// their earlier copies, the twenty slot files and their thumbnails, the settings file, the
// system saves kept aside), then the leftovers of interrupted writes (every temporary name of
// each, its alternates too, and the earlier "NAME.tmp"), each once.
std::vector<std::string> saveSetNames();
std::vector<std::string> leftoverNames();
// The scratch files of the game's writes among the names a folder listing gave (those above, and
// the "VES<hex>.TMP" that no list can hold), each once: those above as leftoverNames spells and
// orders them, then the others as listed, sorted.
std::vector<std::string> strayNamesIn(const std::vector<std::string> &listed);
// The earlier copies of the system saves, part of the set above, newest generation first
// ("VESKSYS.SA1", "VESKSUB.SA1", "VESKSYS.SA2", "VESKSUB.SA2"): the game falls back on the
// newest usable pair when a current file is there but cannot be used.
std::vector<std::string> earlierCopyNames();
// The names a system save the game could not use is kept aside under ("VESKSYS.BAD" …), part
// of the set above: the game never reads them and never writes over them.
std::vector<std::string> keptAsideNames();

// The game's log and its older copy ("VESK.LOG", "VESK.LOG.1"): not part of the save set, but
// named by list and copied by backup, for a player to send with a report; never restored.
std::vector<std::string> logNames();

// The most bytes of the named file that the game ever reads: a longer file is not read whole.
uint64_t readLimit(const std::string &name);

// The file of that name, or null.
const FolderFile *findFile(const FolderImage &folder, const std::string &name);

// A code page 932 text as UTF-8, character by character, the same in both builds: a pair
// without a character becomes one U+FFFD, and so does a byte that starts none (0x80, 0xA0,
// 0xFD to 0xFF, a lead byte whose next byte is no trail byte, which is then read on its own).
std::string utf8OfCp932(const std::string &text);
// A text as a terminal shows it harmlessly: quotes, backslashes and control characters
// (C0, DEL, C1) escaped.
std::string escapedText(const std::string &utf8);

// "Y/M/D h:m" parts of a FILETIME value, as FileTimeToSystemTime splits it.
CivilTime civilOfFileTime(uint64_t fileTime);

// The variables of a slot's block, as far as they can be read.
struct Variable {
    int32_t number;
    uint8_t kind;     // 1 integer, 2 string
    int32_t integer;  // kind 1
    std::string text; // kind 2, code page 932 as stored
};
struct VariableListing {
    std::vector<Variable> variables;
    bool complete = true;  // every byte of the block belongs to a variable read
    size_t stopOffset = 0; // where reading stopped, when not complete
    std::string stopReason;
};
VariableListing listVariables(const uint8_t *block, size_t size, int32_t firstNumber, int32_t count);

// The command line, its arguments as UTF-8.
enum class CommandKind { list, show, verify, backup, restore, help, version };
struct ToolCommand {
    CommandKind kind = CommandKind::help;
    std::string folder;     // --folder, empty for the game's own
    int32_t slot = -1;      // show: the file's number (VESK<slot>.SAV), or -1 with autoIndex
    int32_t autoIndex = -1; // show auto:K: the game's automatic number 1000 + K (K-th oldest)
    bool json = false;      // show, list, verify --json
    bool dryRun = false;    // restore --dry-run
    bool force = false;     // restore --force: a backup set with problems all the same
    std::string dir;        // backup, restore
    std::string error;      // non-empty: the arguments cannot be used
};
// slashHelp: "/?" asks for the help too (Windows).
ToolCommand parseArguments(const std::vector<std::string> &arguments, bool slashHelp = false);
// The file number of the K-th oldest automatic slot, as the game numbers it 1000 + K.
int32_t autoSlotAt(const FolderImage &folder, int32_t index);

// What a command printed and how it ends: 0 all well, 1 verify found something, 2 input the
// tool cannot use.
struct Report {
    std::string out;
    std::string err;
    int exitCode = 0;
};
std::string usageText();
std::string versionText();
Report listReport(const FolderImage &folder, bool json);
Report showReport(const FolderImage &folder, int32_t slot, bool json);
Report verifyReport(const FolderImage &folder, bool json);

// One thing verify finds: a problem keeps the game from using something, a note does not. kind
// names the check apart from its wording (the same for the same fault, stable for scripts);
// file is the one file it is about, empty when it is about more.
struct Finding {
    bool problem = true;
    std::string kind;
    std::string file;
    std::string text;
};
// What verify finds in the folder, in the order it reports it.
std::vector<Finding> verifyFindings(const FolderImage &folder);
