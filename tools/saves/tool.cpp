#include "tools/saves/tool.h"

#include <algorithm>

#include "tools/saves/tool_platform.h"

namespace {
// Leaves out empty; run relies on that to tell a refusal from a restore that had already begun.
Report failure(const std::string &message) {
    Report report;
    report.err = "vesk-saves: " + message + "\n";
    report.exitCode = 2;
    return report;
}

// Writes what a command made of its work; output that cannot be written ends with 2.
int emit(const Report &report) {
    // An empty text is not written at all, so a command with nothing to say does not fail on a
    // closed stream.
    if (!report.out.empty() && !writeText(report.out, false)) {
        writeText("vesk-saves: the output could not be written\n", true);
        return 2;
    }
    // A failing error stream leaves nowhere to complain, so only the exit code tells of it.
    if (!report.err.empty() && !writeText(report.err, true)) return 2;
    return report.exitCode;
}

std::string joined(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names) text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "(none)" : text;
}

std::string plural(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Copies every file of the set that from holds into to, each with the replacing write and its
// own last-write time, under the name that to already spells it with; stops at the first that
// cannot be written and says which went. Files that cannot be copied whole are left, and named.
Report copySet(const FolderImage &from, const FolderImage &into, const std::string &to, FolderKind kind,
               const char *command, const char *done) {
    Report report;
    std::vector<std::string> written, left, skipped;
    std::string why;
    for (const FolderFile &file : from.files) {
        // A file that is not whole carries only its first bytes here; writing those would put a
        // cut-off file in place of a complete one.
        if (!file.problem.empty() || !file.whole) {
            skipped.push_back(file.name + " (" +
                              (file.problem.empty() ? "longer than the game ever reads" : file.problem) + ")");
            continue;
        }
        // Where the target holds the file in another letter case, its spelling is used, so that
        // the write replaces that file instead of adding a second one beside it.
        const FolderFile *there = findFile(into, file.name);
        const std::string name = there && !there->diskName.empty() ? there->diskName : file.name;
        // Once left has an entry the condition stops there, so later files are listed without
        // being tried and why keeps the reason of the first failure. A time that was not read is
        // passed as 0, which the writers take as no time to set.
        if (!left.empty() || !writeReplacing(to, kind, name, file.bytes, file.timeRead ? file.writeTime : 0, &why)) {
            left.push_back(file.name);
            continue;
        }
        written.push_back(file.name);
    }
    // Skipped files alone give 1 and do not stop the rest; a failed write below raises the code to
    // 2.
    if (!skipped.empty()) {
        report.err += std::string("vesk-saves: not copied: ") + joined(skipped) + "\n";
        report.exitCode = 1;
    }
    if (!left.empty()) {
        report.err += std::string("vesk-saves: ") + command + " stopped: " + left.front() +
                      " could not be written into " + to + ": " + why + "\n  written: " + joined(written) +
                      "\n  not written: " + joined(left) + "\n";
        report.exitCode = 2;
        return report;
    }
    report.out += std::string(done) + " " + plural(written.size(), "file", "files") + " into " + to + ": " +
                  joined(written) + "\n";
    return report;
}

// Removes the separators at the end of a folder's name.
std::string trimmed(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // "sets/a//" becomes "sets/a", so a suffix added to it names a sibling and not something
    // inside the folder. A lone "/" stays.
    return folder;
}

// Why the backup cannot be restored into folder at all, or empty.
std::string restoreRefusal(const ToolCommand &command, const std::string &folder) {
    if (!command.dryRun && gameRunning(folder)) return "VESK.exe is running: close it first, then restore";
    if (!folderExists(command.dir, FolderKind::other)) return "no folder " + command.dir;
    if (sameFolder(folder, command.dir)) return command.dir + " is the save folder itself";
    return {};
}

// The problems verify finds in a backup set, one indented line each: a damaged set is not written
// over good saves unasked. System saves kept aside are part of a set on purpose and never read by
// the game.
std::string backupProblems(const FolderImage &backup) {
    FolderImage checkedSet = backup;
    const std::vector<std::string> aside = keptAsideNames();
    std::erase_if(checkedSet.files, [&](const FolderFile &file) {
        return file.problem.empty() && std::find(aside.begin(), aside.end(), file.name) != aside.end();
    });
    std::string lines;
    for (const Finding &found : verifyFindings(checkedSet))
        if (found.problem) lines += "  problem: " + found.text + "\n";
    return lines;
}

// What a restore writes and what it keeps.
struct RestorePlan {
    std::vector<std::string> writes;    // the backup's files that can be written back
    FolderImage replaced;               // the save folder's files they replace, kept first
    std::vector<std::string> lost;      // replaced, but cannot be read whole to be kept
    std::vector<std::string> untouched; // of the save folder, not in the backup: never deleted
    std::string kept;                   // the folder beside the backup that keeps what is replaced
};

RestorePlan planRestore(const ToolCommand &command, const FolderImage &image, const FolderImage &backup) {
    RestorePlan plan;
    for (const FolderFile &file : backup.files) {
        if (!file.problem.empty() || !file.whole) continue;
        plan.writes.push_back(file.name);
        const FolderFile *there = findFile(image, file.name);
        if (!there) continue;
        if (there->problem.empty() && there->whole) plan.replaced.files.push_back(*there);
        else plan.lost.push_back(file.name);
    }
    for (const FolderFile &file : image.files)
        if (!findFile(backup, file.name)) plan.untouched.push_back(file.name);
    plan.kept = trimmed(command.dir) + "-replaced-" + localStamp();
    for (int again = 2; folderExists(plan.kept, FolderKind::other) && again < 100; ++again)
        plan.kept = trimmed(command.dir) + "-replaced-" + localStamp() + "-" + std::to_string(again);
    return plan;
}

// The lines that close a restore's report, done or not: files it replaces without keeping them,
// and the files of the save folder it leaves as they were, since it never deletes.
std::string closingLines(const RestorePlan &plan) {
    std::string lines;
    if (!plan.lost.empty())
        lines += "replaced without a copy, as they cannot be read whole: " + joined(plan.lost) + "\n";
    if (!plan.untouched.empty()) lines += "kept as they were (not in the backup): " + joined(plan.untouched) + "\n";
    return lines;
}

Report dryRunReport(const RestorePlan &plan, const std::string &folder) {
    Report report;
    report.out = "would restore " + plural(plan.writes.size(), "file", "files") + " into " + folder + ": " +
                 joined(plan.writes) + "\n";
    if (!plan.replaced.files.empty()) {
        std::vector<std::string> names;
        for (const FolderFile &file : plan.replaced.files) names.push_back(file.name);
        report.out += "would keep the " + plural(names.size(), "file", "files") + " it replaces in " + plan.kept +
                      ": " + joined(names) + "\n";
    }
    report.out += closingLines(plan);
    return report;
}

// Keeps what the restore replaces, then writes the backup back; nothing is written when the
// replaced files cannot be kept.
Report writeBack(const RestorePlan &plan, const FolderImage &backup, const FolderImage &image,
                 const std::string &folder) {
    if (!plan.replaced.files.empty()) {
        std::string reason;
        if (!makeFolder(plan.kept, &reason))
            return failure("cannot make the folder " + plan.kept + " for the files a restore replaces: " + reason +
                           "; nothing was restored");
        const Report copied = copySet(plan.replaced, FolderImage{}, plan.kept, FolderKind::other, "keeping", "kept");
        if (copied.exitCode == 2) return {"", copied.err + "vesk-saves: nothing was restored\n", 2};
    }
    Report report = copySet(backup, image, folder, FolderKind::saves, "restore", "restored");
    if (!plan.replaced.files.empty())
        report.out += "the " + plural(plan.replaced.files.size(), "file", "files") + " it replaced are kept in " +
                      plan.kept + "\n";
    report.out += closingLines(plan);
    return report;
}

Report restore(const ToolCommand &command, const std::string &folder, const FolderImage &image) {
    if (const std::string refusal = restoreRefusal(command, folder); !refusal.empty()) return failure(refusal);
    FolderImage backup;
    std::string reason;
    if (!readFiles(command.dir, FolderKind::other, saveSetNames(), &backup, &reason))
        return failure("cannot read the folder " + command.dir + ": " + reason);
    if (backup.files.empty()) return failure(command.dir + " holds no save files");
    if (const std::string problems = backupProblems(backup); !problems.empty() && !command.force)
        return failure("the backup " + command.dir +
                       " has problems, so nothing was restored (--force restores it all the same):\n" + problems);
    const RestorePlan plan = planRestore(command, image, backup);
    return command.dryRun ? dryRunReport(plan, folder) : writeBack(plan, backup, image, folder);
}

Report run(const ToolCommand &command) {
    if (!command.error.empty()) return failure(command.error + " (vesk-saves --help tells the commands)");
    if (command.kind == CommandKind::help) return {usageText(), "", 0};
    if (command.kind == CommandKind::version) return {versionText(), "", 0};
    std::string folder = command.folder;
    const bool ownFolder = folder.empty();
    if (ownFolder && !gameSaveFolder(&folder)) return failure("no save folder: give one with --folder=SAVES");
    if (!folderNameable(folder, FolderKind::saves))
        return failure(folder + " cannot be named in this system's code page, in which the game names its files");
    if (!folderExists(folder, FolderKind::saves))
        return failure("no folder " + folder +
                       (ownFolder ? ": no game has saved there yet (start the game once)" : ""));

    std::vector<std::string> names = saveSetNames();
    std::string reason;
    if (command.kind == CommandKind::verify) {
        // The scratch files present: "VES<hex>.TMP" can only be found by the folder's listing.
        std::vector<std::string> listed;
        if (!listFolder(folder, FolderKind::saves, &listed, &reason))
            return failure("cannot read the folder " + folder + ": " + reason);
        for (const std::string &name : strayNamesIn(listed)) names.push_back(name);
    }
    // The log goes with a listing and a backup, never with a check or a restore.
    const bool withLog = command.kind == CommandKind::list || command.kind == CommandKind::backup;
    const size_t saveNames = names.size();
    if (withLog)
        for (const std::string &name : logNames()) names.push_back(name);
    FolderImage image;
    if (!readFiles(folder, FolderKind::saves, names, &image, &reason))
        return failure("cannot read the folder " + folder + ": " + reason);
    image.location = folder;
    image.separator = pathSeparator();
    const bool holdsSaves = std::any_of(image.files.begin(), image.files.end(), [&](const FolderFile &file) {
        return std::find(names.begin(), names.begin() + ptrdiff_t(saveNames), file.name) !=
               names.begin() + ptrdiff_t(saveNames);
    });

    switch (command.kind) {
    case CommandKind::list: return listReport(image, command.json);
    case CommandKind::show: {
        const int32_t slot = command.autoIndex >= 0 ? autoSlotAt(image, command.autoIndex) : command.slot;
        Report report = showReport(image, slot, command.json);
        if (!command.json && report.exitCode != 2) report.out = "Save folder " + folder + "\n" + report.out;
        return report;
    }
    case CommandKind::verify: return verifyReport(image, command.json);
    case CommandKind::backup:
        if (!holdsSaves) return failure(folder + " holds no save files");
        if (folderExists(command.dir, FolderKind::other)) {
            // Never over the saves themselves, and never mixed with another set.
            if (sameFolder(folder, command.dir))
                return failure(command.dir + " is the save folder itself: back up into another folder");
            if (!folderEmpty(command.dir))
                return failure(command.dir + " is not empty: back up into a new or empty folder");
        } else if (!makeFolder(command.dir, &reason)) {
            return failure("cannot make the folder " + command.dir + ": " + reason);
        }
        {
            Report report = copySet(image, FolderImage{}, command.dir, FolderKind::other, "backup", "backed up");
            if (!report.out.empty()) report.out = "Save folder " + folder + "\n" + report.out;
            return report;
        }
    case CommandKind::restore: {
        Report report = restore(command, folder, image);
        if (report.exitCode != 2 || !report.out.empty()) report.out = "Save folder " + folder + "\n" + report.out;
        return report;
    }
    case CommandKind::help:
    case CommandKind::version: break;
    }
    return {};
}
} // namespace

int runTool(const std::vector<std::string> &arguments) {
    return emit(run(parseArguments(arguments, slashOptions())));
}
