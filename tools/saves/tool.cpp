#include "tools/saves/tool.h"

#include <algorithm>

#include "tools/saves/tool_platform.h"

namespace {
Report failure(const std::string &message) {
    Report report;
    report.err = "vesk-saves: " + message + "\n";
    report.exitCode = 2;
    return report;
}

// Writes what a command made of its work; output that cannot be written ends with 2.
int emit(const Report &report) {
    if (!report.out.empty() && !writeText(report.out, false)) {
        writeText("vesk-saves: the output could not be written\n", true);
        return 2;
    }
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
        if (!file.problem.empty() || !file.whole) {
            skipped.push_back(file.name + " (" +
                              (file.problem.empty() ? "longer than the game ever reads" : file.problem) + ")");
            continue;
        }
        const FolderFile *there = findFile(into, file.name);
        const std::string name = there && !there->diskName.empty() ? there->diskName : file.name;
        if (!left.empty() || !writeReplacing(to, kind, name, file.bytes, file.timeRead ? file.writeTime : 0, &why)) {
            left.push_back(file.name);
            continue;
        }
        written.push_back(file.name);
    }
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
    return folder;
}

Report restore(const ToolCommand &command, const std::string &folder, const FolderImage &image) {
    if (!command.dryRun && gameRunning(folder)) return failure("VESK.exe is running: close it first, then restore");
    if (!folderExists(command.dir, FolderKind::other)) return failure("no folder " + command.dir);
    if (sameFolder(folder, command.dir)) return failure(command.dir + " is the save folder itself");
    FolderImage backup;
    std::string reason;
    if (!readFiles(command.dir, FolderKind::other, saveSetNames(), &backup, &reason))
        return failure("cannot read the folder " + command.dir + ": " + reason);
    if (backup.files.empty()) return failure(command.dir + " holds no save files");
    // The same checks as verify, first: a damaged set is not written over good saves unasked.
    // System saves kept aside are part of a set on purpose and never read by the game.
    FolderImage checkedSet = backup;
    const std::vector<std::string> aside = keptAsideNames();
    std::erase_if(checkedSet.files, [&](const FolderFile &file) {
        return file.problem.empty() && std::find(aside.begin(), aside.end(), file.name) != aside.end();
    });
    std::string lines;
    for (const Finding &found : verifyFindings(checkedSet))
        if (found.problem) lines += "  problem: " + found.text + "\n";
    if (!lines.empty() && !command.force) {
        return failure("the backup " + command.dir +
                       " has problems, so nothing was restored (--force restores it all the same):\n" + lines);
    }
    // What it replaces is kept first, beside the backup, in a folder of its own.
    FolderImage replaced;
    std::vector<std::string> lost;
    for (const FolderFile &file : backup.files) {
        const FolderFile *there = findFile(image, file.name);
        if (!there || !file.problem.empty() || !file.whole) continue;
        if (there->problem.empty() && there->whole) replaced.files.push_back(*there);
        else lost.push_back(file.name);
    }
    std::string kept = trimmed(command.dir) + "-replaced-" + localStamp();
    for (int again = 2; folderExists(kept, FolderKind::other) && again < 100; ++again)
        kept = trimmed(command.dir) + "-replaced-" + localStamp() + "-" + std::to_string(again);
    std::vector<std::string> writes;
    for (const FolderFile &file : backup.files)
        if (file.problem.empty() && file.whole) writes.push_back(file.name);
    std::vector<std::string> untouched;
    for (const FolderFile &file : image.files)
        if (!findFile(backup, file.name)) untouched.push_back(file.name);
    Report report;
    if (command.dryRun) {
        report.out = "would restore " + plural(writes.size(), "file", "files") + " into " + folder + ": " +
                     joined(writes) + "\n";
        if (!replaced.files.empty()) {
            std::vector<std::string> names;
            for (const FolderFile &file : replaced.files) names.push_back(file.name);
            report.out += "would keep the " + plural(names.size(), "file", "files") + " it replaces in " + kept + ": " +
                          joined(names) + "\n";
        }
    } else {
        if (!replaced.files.empty()) {
            if (!makeFolder(kept, &reason))
                return failure("cannot make the folder " + kept + " for the files a restore replaces: " + reason +
                               "; nothing was restored");
            const Report copied = copySet(replaced, FolderImage{}, kept, FolderKind::other, "keeping", "kept");
            if (copied.exitCode == 2) return {"", copied.err + "vesk-saves: nothing was restored\n", 2};
        }
        report = copySet(backup, image, folder, FolderKind::saves, "restore", "restored");
        if (!replaced.files.empty())
            report.out +=
                "the " + plural(replaced.files.size(), "file", "files") + " it replaced are kept in " + kept + "\n";
    }
    if (!lost.empty()) report.out += "replaced without a copy, as they cannot be read whole: " + joined(lost) + "\n";
    // Files the backup does not have are never deleted: say which stay as they were.
    if (!untouched.empty()) report.out += "kept as they were (not in the backup): " + joined(untouched) + "\n";
    return report;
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
