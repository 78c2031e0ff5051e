#include "tools/saves/tool.h"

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
        report.err += std::string("vesk-saves: ") + command + " stopped: " + left.front() + " could not be written into " +
                      to + ": " + why + "\n  written: " + joined(written) + "\n  not written: " + joined(left) + "\n";
        report.exitCode = 2;
        return report;
    }
    report.out += std::string(done) + " " + plural(written.size(), "file", "files") + " into " + to + ": " +
                  joined(written) + "\n";
    return report;
}

Report run(const ToolCommand &command) {
    if (!command.error.empty()) return failure(command.error + " (vesk-saves --help tells the commands)");
    if (command.kind == CommandKind::help) return {usageText(), "", 0};
    std::string folder = command.folder;
    if (folder.empty() && !gameSaveFolder(&folder)) return failure("no save folder: give one with --folder DIR");
    if (!folderNameable(folder, FolderKind::saves))
        return failure(folder + " cannot be named in this system's code page, in which the game names its files");
    if (!folderExists(folder, FolderKind::saves)) return failure("no folder " + folder);

    std::vector<std::string> names = saveSetNames();
    if (command.kind == CommandKind::verify)
        for (const std::string &name : leftoverNames()) names.push_back(name);
    FolderImage image;
    std::string reason;
    if (!readFiles(folder, FolderKind::saves, names, &image, &reason)) return failure("cannot read the folder " + folder + ": " + reason);

    switch (command.kind) {
    case CommandKind::list:
        return listReport(image);
    case CommandKind::show:
        return showReport(image, command.slot, command.json);
    case CommandKind::verify:
        return verifyReport(image);
    case CommandKind::backup:
        if (image.files.empty()) return failure(folder + " holds no save files");
        if (folderExists(command.dir, FolderKind::other)) {
            // Never over the saves themselves, and never mixed with another set.
            if (sameFolder(folder, command.dir))
                return failure(command.dir + " is the save folder itself: back up into another folder");
            if (!folderEmpty(command.dir))
                return failure(command.dir + " is not empty: back up into a new or empty folder");
        } else if (!makeFolder(command.dir, &reason)) {
            return failure("cannot make the folder " + command.dir + ": " + reason);
        }
        return copySet(image, FolderImage{}, command.dir, FolderKind::other, "backup", "backed up");
    case CommandKind::restore: {
        if (gameRunning(folder)) return failure("VESK.exe is running: close it first, then restore");
        if (!folderExists(command.dir, FolderKind::other)) return failure("no folder " + command.dir);
        if (sameFolder(folder, command.dir)) return failure(command.dir + " is the save folder itself");
        FolderImage backup;
        if (!readFiles(command.dir, FolderKind::other, saveSetNames(), &backup, &reason))
            return failure("cannot read the folder " + command.dir + ": " + reason);
        if (backup.files.empty()) return failure(command.dir + " holds no save files");
        Report report = copySet(backup, image, folder, FolderKind::saves, "restore", "restored");
        // Files the backup does not have are never deleted: say which stay as they were.
        std::vector<std::string> kept;
        for (const FolderFile &file : image.files)
            if (!findFile(backup, file.name)) kept.push_back(file.name);
        if (!kept.empty()) report.out += "kept as they were (not in the backup): " + joined(kept) + "\n";
        return report;
    }
    case CommandKind::help:
        break;
    }
    return {};
}
} // namespace

int runTool(const std::vector<std::string> &arguments) {
    return emit(run(parseArguments(arguments)));
}
