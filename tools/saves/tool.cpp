#include "tools/saves/tool.h"

#include "tools/saves/tool_platform.h"

namespace {
int fail(const std::string &message) {
    writeText("vesk-saves: " + message + "\n", true);
    return 2;
}

int finish(const Report &report) {
    if (!report.out.empty()) writeText(report.out, false);
    if (!report.err.empty()) writeText(report.err, true);
    return report.exitCode;
}

std::string joined(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names) text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "(none)" : text;
}

// Copies every file of the set that from holds into to, each with the replacing write, and says
// which went; stops at the first that cannot be written.
int copySet(const FolderImage &from, const std::string &to, const char *command, const char *done) {
    std::vector<std::string> written, left;
    for (const FolderFile &file : from.files) {
        if (!left.empty() || !writeReplacing(to, file.name, file.bytes)) {
            left.push_back(file.name);
            continue;
        }
        written.push_back(file.name);
    }
    if (!left.empty()) {
        writeText(std::string("vesk-saves: ") + command + " stopped: " + left.front() + " could not be written into " +
                      to + "\n  written: " + joined(written) + "\n  not written: " + joined(left) + "\n",
                  true);
        return 2;
    }
    writeText(std::string(done) + " " + std::to_string(written.size()) + " files into " + to + ": " + joined(written) +
                  "\n",
              false);
    return 0;
}
} // namespace

int runTool(const std::vector<std::string> &arguments) {
    const ToolCommand command = parseArguments(arguments);
    if (!command.error.empty()) return fail(command.error + " (vesk-saves --help tells the commands)");
    if (command.kind == CommandKind::help) {
        writeText(usageText(), false);
        return 0;
    }
    std::string folder = command.folder;
    if (folder.empty() && !gameSaveFolder(&folder)) return fail("no save folder: give one with --folder DIR");
    if (!folderExists(folder)) return fail("no folder " + folder);

    std::vector<std::string> names = saveSetNames();
    if (command.kind == CommandKind::verify)
        for (const std::string &name : leftoverNames()) names.push_back(name);
    FolderImage image;
    std::string unreadable;
    if (!readFiles(folder, names, &image, &unreadable)) return fail("cannot read " + unreadable);

    switch (command.kind) {
    case CommandKind::list:
        return finish(listReport(image));
    case CommandKind::show:
        return finish(showReport(image, command.slot, command.json, cp932Character));
    case CommandKind::verify:
        return finish(verifyReport(image));
    case CommandKind::backup:
        if (image.files.empty()) return fail(folder + " holds no save files");
        if (!makeFolder(command.dir)) return fail("cannot make the folder " + command.dir);
        return copySet(image, command.dir, "backup", "backed up");
    case CommandKind::restore: {
        if (gameRunning()) return fail("VESK.exe is running: close it first, then restore");
        if (!folderExists(command.dir)) return fail("no folder " + command.dir);
        FolderImage backup;
        if (!readFiles(command.dir, saveSetNames(), &backup, &unreadable)) return fail("cannot read " + unreadable);
        if (backup.files.empty()) return fail(command.dir + " holds no save files");
        const int result = copySet(backup, folder, "restore", "restored");
        // Files the backup does not have are never deleted: say which stay as they were.
        std::vector<std::string> kept;
        for (const FolderFile &file : image.files)
            if (!findFile(backup, file.name)) kept.push_back(file.name);
        if (!kept.empty()) writeText("kept as they were (not in the backup): " + joined(kept) + "\n", false);
        return result;
    }
    case CommandKind::help:
        break;
    }
    return 0;
}
