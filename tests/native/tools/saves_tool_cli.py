#!/usr/bin/env python3
"""The Linux vesk-saves on real folders: labels under a fixed time zone, backup then restore
giving the same bytes, a restore that stops half-way saying what it wrote, and the exit codes.
   saves_tool_cli.py VESK_SAVES FIXTURES"""
import calendar
import json
import os
import shutil
import subprocess
import sys
import tempfile

tool, fixtures = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(*arguments, tz="JST-9"):
    env = dict(os.environ, TZ=tz)
    try:
        done = subprocess.run([tool, *arguments], capture_output=True, env=env, timeout=20)
    except subprocess.TimeoutExpired:
        return 255, "", "did not end"
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def peak_run(*arguments):
    """The exit code and the peak memory (MiB) of a run, its output thrown away."""
    process = subprocess.Popen([tool, *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return process.returncode, usage.ru_maxrss / 1024


def times_of(folder):
    return {n: os.stat(os.path.join(folder, n)).st_mtime_ns // 100 for n in os.listdir(folder)}


def set_time(path, year, month, day, hour, minute):
    stamp = calendar.timegm((year, month, day, hour, minute, 30, 0, 0, 0))
    os.utime(path, (stamp, stamp))


with tempfile.TemporaryDirectory() as top:
    saves = os.path.join(top, "saves")
    os.mkdir(saves)
    shutil.copy(os.path.join(fixtures, "slot.sav"), os.path.join(saves, "VESK0000.SAV"))
    shutil.copy(os.path.join(fixtures, "thumbnail.bmp"), os.path.join(saves, "VESK0000.BMP"))
    shutil.copy(os.path.join(fixtures, "slot.sav"), os.path.join(saves, "VESK1004.SAV"))
    shutil.copy(os.path.join(fixtures, "system.sav"), os.path.join(saves, "VESKSYS.SAV"))
    with open(os.path.join(saves, "VESK.ID"), "wb") as f:
        f.write(bytes([0x5E, 0x9C, 0, 0, 0x4A, 0x9C, 0, 0, 0x54, 0x9C, 0, 0, 16, 0, 0, 0]))
    set_time(os.path.join(saves, "VESK0000.SAV"), 2026, 12, 24, 8, 5)    # 17:05 in Japan
    set_time(os.path.join(saves, "VESK1004.SAV"), 2026, 12, 31, 20, 59)  # the new year in Japan

    code, out, err = run("--folder", saves, "list")
    check(code == 0, "list ends with 0: %s" % err)
    check("  0     * 2026/12/24 17:05          150          -9         66 bytes  thumbnail\n" in out,
          "slot 0's label in Japan's time:\n" + out)
    check("  1004  * 2027/01/01 05:59" in out, "slot 1004 past midnight in Japan:\n" + out)
    check("screen 40030, music 40010, voice 40020, depth 16" in out, "the settings:\n" + out)
    code, out, err = run("--folder", saves, "list", tz="UTC0")
    check("  0     * 2026/12/24 08:05" in out, "slot 0's label in UTC:\n" + out)

    code, out, err = run("--folder", saves, "verify")
    check(code == 0 and "no problems found" in out, "a whole folder verifies: %s" % out)

    backup = os.path.join(top, "backup")
    code, out, err = run("--folder", saves, "backup", backup)
    check(code == 0, "backup ends with 0: %s" % err)
    names = sorted(os.listdir(saves))
    check(sorted(os.listdir(backup)) == names, "the backup holds the set: %s" % os.listdir(backup))
    originals = {n: open(os.path.join(saves, n), "rb").read() for n in names}
    for n in names:
        check(open(os.path.join(backup, n), "rb").read() == originals[n], "backed up as it was: " + n)
    # Copies keep their last-write times (to the 100 ns the game's times hold): labels and the
    # automatic slots' age order come from them.
    original_times = times_of(saves)
    check(times_of(backup) == original_times, "the backup keeps the times: %s" % times_of(backup))

    # Damage, then restore: the same bytes again, and nothing left over.
    with open(os.path.join(saves, "VESK0000.SAV"), "wb") as f:
        f.write(b"spoilt")
    os.remove(os.path.join(saves, "VESKSYS.SAV"))
    with open(os.path.join(saves, "VESK0007.SAV~"), "wb") as f:
        f.write(b"x")
    code, out, err = run("--folder", saves, "verify")
    check(code == 1 and "problem: VESK0000.SAV (6 bytes) holds no game: too short" in out, "damage found:\n" + out)
    os.remove(os.path.join(saves, "VESK0007.SAV~"))
    code, out, err = run("--folder", saves, "restore", backup)
    check(code == 0, "restore ends with 0: %s" % err)
    for n in names:
        check(open(os.path.join(saves, n), "rb").read() == originals[n], "restored as it was: " + n)
    check(sorted(os.listdir(saves)) == names, "nothing left over: %s" % os.listdir(saves))
    check(times_of(saves) == original_times, "the restore keeps the times: %s" % times_of(saves))
    code, out, err = run("--folder", saves, "list")
    check("  0     * 2026/12/24 17:05" in out, "slot 0's label after the restore:\n" + out)

    # A file that cannot be written (its temporary name is taken by a folder with a file in it)
    # stops the restore there, and the tool says what it wrote and what not.
    os.mkdir(os.path.join(saves, "VESK0000.BM~"))
    open(os.path.join(saves, "VESK0000.BM~", "kept"), "wb").close()
    code, out, err = run("--folder", saves, "restore", backup)
    check(code == 2, "a stopped restore ends with 2")
    check("restore stopped: VESK0000.BMP could not be written" in err and "written: VESKSYS.SAV VESK0000.SAV" in err
          and "not written: VESK0000.BMP VESK.ID" in err, "what a stopped restore says:\n" + err)
    shutil.rmtree(os.path.join(saves, "VESK0000.BM~"))

    for arguments, says in [(["--folder", saves, "show", "12"], "no slot 12"),
                            (["--folder", saves, "show", "3"], "slot 3 holds no save"),
                            (["--folder", os.path.join(top, "none"), "list"], "no folder"),
                            (["list"], "give one with --folder"),
                            (["--folder", saves, "restore", os.path.join(top, "none")], "no folder")]:
        code, out, err = run(*arguments)
        check(code == 2 and says in err, "%s ends with 2 saying %r: %r" % (arguments, says, err))
        check(err.count("\n") == 1, "one clear line: %r" % err)

    # Never into the save folder itself, never into a folder that holds anything: nothing of
    # either is changed.
    leftover = os.path.join(saves, "VESK0007.SAV~")
    open(leftover, "wb").close()
    other = os.path.join(top, "other")
    os.mkdir(other)
    open(os.path.join(other, "VESK0009.SAV"), "wb").close()
    before = times_of(saves)
    for target, says in [(saves, "is the save folder itself"), (other, "is not empty")]:
        code, out, err = run("--folder", saves, "backup", target)
        check(code == 2 and says in err and err.count("\n") == 1, "backup into %s: %d %r" % (target, code, err))
    check(times_of(saves) == before, "the save folder as it was: %s" % times_of(saves))
    check(os.listdir(other) == ["VESK0009.SAV"], "the other folder as it was: %s" % os.listdir(other))
    os.remove(leftover)

    # A leftover temporary name that is a link: removed itself, never written through.
    outside = os.path.join(top, "outside")
    with open(outside, "wb") as f:
        f.write(b"not a save")
    os.symlink(outside, os.path.join(saves, "VESK0000.SA~"))
    os.symlink(outside, os.path.join(saves, "VESK.ID.tmp"))
    code, out, err = run("--folder", saves, "restore", backup)
    check(code == 0, "a restore past links: %d %s" % (code, err))
    check(open(outside, "rb").read() == b"not a save", "the link's target was written")
    check(sorted(os.listdir(saves)) == names, "the links are gone: %s" % os.listdir(saves))
    check(open(os.path.join(saves, "VESK0000.SAV"), "rb").read() == originals["VESK0000.SAV"], "restored past a link")

    # Output that cannot be written ends with 2.
    with open("/dev/full", "wb") as full:
        for arguments in [["list"], ["verify"], ["show", "0"], ["show", "0", "--json"]]:
            code = subprocess.run([tool, "--folder", saves, *arguments], stdout=full, stderr=subprocess.DEVNULL,
                                  timeout=20).returncode
            check(code == 2, "%s > /dev/full ends with %d" % (arguments, code))

    # Entries the game shows as empty slots (a folder, a FIFO, a link to itself), files longer
    # than the game ever reads, scratch files of the game's writes (a folder among them) and
    # settings the game does not know: reported by verify, skipped by the others.
    odd = os.path.join(top, "odd")
    shutil.copytree(saves, odd)
    os.mkdir(os.path.join(odd, "VESK0004.SAV"))
    os.mkfifo(os.path.join(odd, "VESK0005.SAV"))
    for name in ["VESK0003.S5~", "VES00A1.TMP"]:
        open(os.path.join(odd, name), "wb").close()
    os.mkdir(os.path.join(odd, "VESK0004.SA~"))
    open(os.path.join(odd, "VESK0004.SA~", "kept"), "wb").close()
    with open(os.path.join(odd, "VESK.ID"), "wb") as f:
        f.write(bytes(16))
    os.symlink("VESK0002.BMP", os.path.join(odd, "VESK0002.BMP"))
    with open(os.path.join(odd, "VESK0000.BMP"), "r+b") as f:
        f.truncate(700 << 20)
    with open(os.path.join(odd, "VESK0006.SAV"), "wb") as f:
        f.write(open(os.path.join(fixtures, "slot.sav"), "rb").read())
        f.truncate(400 << 20)
    code, out, err = run("--folder", odd, "list")
    check(code == 0, "list past odd entries: %d %s" % (code, err))
    for line in ["  4     (empty)             (cannot be read: it is a folder)",
                 "  5     (empty)             (cannot be read: it is not a regular file)",
                 "  0     * 2026/12/24 17:05          150          -9         66 bytes  thumbnail\n"]:
        check(line in out, "list says %r:\n%s" % (line, out))
    code, out, err = run("--folder", odd, "verify")
    for line in ["problem: VESK0004.SAV blocks slot 4, which the game can neither load nor save: it is a folder "
                 "(move it away)\n",
                 "problem: VESK0005.SAV blocks slot 5, which the game can neither load nor save: it is not a regular "
                 "file (move it away)\n",
                 "problem: VESK0004.SA~ blocks the writes of VESK0004.SAV, which go through that name first: it is a "
                 "folder (move it away)\n",
                 "problem: VESK0003.S5~ is left over from a write that did not finish (the game never reads it, and "
                 "removes it when it next starts)\n",
                 "problem: VES00A1.TMP is left over from a write that did not finish (the game never reads it, and "
                 "removes it when it next starts)\n",
                 "problem: VESK.ID holds values the game does not know: screen 0, music 0, voice 0, depth 0 (the game "
                 "uses screen 40030, music 40010, voice 40020, depth 16 instead, and writes them at its next start)\n",
                 "problem: VESK0002.BMP cannot be read: Too many levels of symbolic links\n",
                 "problem: VESK0000.BMP is 734003200 bytes, not the 22554 of a 100 x 75 picture\n",
                 "problem: VESK0006.SAV holds no game the game can load: 419430400 bytes, longer than the game ever "
                 "reads (335554576)\n"]:
        check(code == 1 and line in out, "verify says %r: %d\n%s" % (line, code, out))
    # The same problems by kind, beside their sentences, as a script reads them.
    code, out, err = run("--folder", odd, "verify", "--json")
    document = json.loads(out)
    kinds = {item.get("file"): item["kind"] for item in document["problemKinds"]}
    check(code == 1 and [item["text"] for item in document["problemKinds"]] == document["problems"],
          "the kinds follow the sentences: %d\n%s" % (code, out))
    check(kinds == {"VESK0004.SAV": "slotBlocked", "VESK0005.SAV": "slotBlocked", "VESK0004.SA~": "temporaryNameBlocked",
                    "VESK0003.S5~": "leftoverFile", "VES00A1.TMP": "leftoverFile", "VESK.ID": "settingsUnknownValues",
                    "VESK0002.BMP": "thumbnailUnreadable", "VESK0000.BMP": "thumbnailWrongSize",
                    "VESK0006.SAV": "slotOversized"}, "the problems' kinds: %s" % kinds)
    code, out, err = run("--folder", odd, "show", "0")
    check(code == 0, "show past odd entries: %d %s" % (code, err))
    code, out, err = run("--folder", odd, "show", "4")
    check(code == 2 and "VESK0004.SAV: cannot be read: it is a folder" in err, "show of a folder: %r" % err)
    for arguments in [["list"], ["verify"]]:
        code, peak = peak_run("--folder", odd, *arguments)
        check(peak < 200, "%s read %d MiB" % (arguments, peak))
    rescue = os.path.join(top, "rescue")
    code, out, err = run("--folder", odd, "backup", rescue)
    check(code == 1 and err.startswith("vesk-saves: not copied: ") and all(
        part in err for part in ["VESK0000.BMP (longer than the game ever reads)", "VESK0004.SAV (it is a folder)",
                                 "VESK0002.BMP (Too many levels of symbolic links)", "VESK0005.SAV (it is not a "
                                 "regular file)", "VESK0006.SAV (longer than the game ever reads)"]),
          "a backup past odd entries: %d %r" % (code, err))
    check(sorted(os.listdir(rescue)) == sorted(set(names) - {"VESK0000.BMP"}), "rescued: %s" % os.listdir(rescue))
    code, out, err = run("--folder", odd, "restore", backup)
    check(code == 0 and "restored 5 files" in out, "a rescue restore runs: %d %s %s" % (code, out, err))
    check(open(os.path.join(odd, "VESK0000.BMP"), "rb").read() == originals["VESK0000.BMP"], "the picture rescued")

    # Names as Wine finds them: the exact one first, else without regard to case; two that
    # differ only in case are a problem.
    cases = os.path.join(top, "cases")
    os.mkdir(cases)
    shutil.copy(os.path.join(fixtures, "slot.sav"), os.path.join(cases, "vesk0003.sav"))
    shutil.copy(os.path.join(fixtures, "slot.sav"), os.path.join(cases, "VESK0008.SAV"))
    open(os.path.join(cases, "Vesk0008.Sav"), "wb").close()
    code, out, err = run("--folder", cases, "list")
    check("  3     * " in out and "  8     * " in out, "found without regard to case:\n" + out)
    code, out, err = run("--folder", cases, "verify")
    check(code == 1 and "problem: VESK0008.SAV and Vesk0008.Sav differ only in case" in out, "a clash:\n" + out)
    back = os.path.join(top, "cases-restore")
    run("--folder", cases, "backup", back)
    check(sorted(os.listdir(back)) == ["VESK0003.SAV", "VESK0008.SAV"], "backed up by the game's names")
    code, out, err = run("--folder", cases, "restore", back)
    check(code == 0 and sorted(os.listdir(cases)) == ["VESK0008.SAV", "Vesk0008.Sav", "vesk0003.sav"],
          "restored under the folder's own spelling: %s %s" % (os.listdir(cases), err))

    # A restore checks the set first, says what it would do, and keeps what it replaces.
    damaged = os.path.join(top, "damaged")
    shutil.copytree(backup, damaged)
    with open(os.path.join(damaged, "VESK1004.SAV"), "wb") as f:
        f.write(b"short")
    with open(os.path.join(saves, "VESK0000.SAV"), "wb") as f:
        f.write(b"newer")
    before = {n: open(os.path.join(saves, n), "rb").read() for n in os.listdir(saves)}
    folders = set(os.listdir(top))
    code, out, err = run("--folder", saves, "restore", damaged)
    check(code == 2 and "has problems, so nothing was restored (--force restores it all the same)" in err
          and "  problem: VESK1004.SAV (5 bytes) holds no game: too short\n" in err, "a damaged set refused: %r" % err)
    code, out, err = run("--folder", saves, "restore", backup, "--dry-run")
    check(code == 0 and ("would restore 5 files into %s: VESKSYS.SAV VESK0000.SAV VESK1004.SAV VESK0000.BMP VESK.ID\n"
                         % saves) in out and "would keep the 5 files it replaces in %s-replaced-" % backup in out,
          "a dry run says what it would do: %r %r" % (out, err))
    check({n: open(os.path.join(saves, n), "rb").read() for n in os.listdir(saves)} == before, "a dry run wrote")
    check(set(os.listdir(top)) == folders, "a refused or dry run made a folder: %s" % os.listdir(top))
    code, out, err = run("--folder", saves, "restore", backup)
    kept = sorted(set(os.listdir(top)) - folders)
    check(code == 0 and len(kept) == 1 and "the 5 files it replaced are kept in %s\n" % os.path.join(top, kept[0])
          in out, "what a restore replaced is kept and named: %r %s" % (out, kept))
    if kept:
        check(open(os.path.join(top, kept[0], "VESK0000.SAV"), "rb").read() == b"newer", "the replaced file kept")
    check(open(os.path.join(saves, "VESK0000.SAV"), "rb").read() == originals["VESK0000.SAV"], "restored")
    code, out, err = run("--folder", saves, "restore", damaged, "--force")
    check(code == 0 and open(os.path.join(saves, "VESK1004.SAV"), "rb").read() == b"short", "--force: %r" % err)

    # A system save the game kept aside belongs to a set and does not make it damaged.
    aside = os.path.join(top, "aside")
    shutil.copytree(backup, aside)
    with open(os.path.join(aside, "VESKSYS.BAD"), "wb") as f:
        f.write(b"x" * 2000)
    code, out, err = run("--folder", saves, "restore", aside)
    check(code == 0 and open(os.path.join(saves, "VESKSYS.BAD"), "rb").read() == b"x" * 2000,
          "a set with a file kept aside restores: %d %r" % (code, err))

    # Earlier pairs of the system saves: listed with their dates, named by verify when the game
    # will fall back on one, and carried by a backup and a restore with their times.
    sys.dont_write_bytecode = True  # nothing written into the sources
    sys.path.insert(0, fixtures)
    import make_save_images as images

    def system_pair(clock, first):
        sys_file = images.system_file(clock, images.integer_block([first + i for i in range(256)]))
        # The second file of one write draws its seed from the first's.
        sub_seed = images.Generator(int.from_bytes(sys_file[:4], "little") ^ 0x53554221).next()
        stream = images.Generator(sub_seed)
        plain = images.integer_block([first + i for i in range(4096)])
        return sys_file, sub_seed.to_bytes(4, "little") + bytes(b ^ (stream.next() & 0xFF) for b in plain)

    earlier = os.path.join(top, "earlier")
    os.mkdir(earlier)
    stamps = {"SAV": (2026, 12, 24, 8, 5), "SA1": (2026, 12, 23, 0, 30), "SA2": (2026, 12, 20, 10, 0)}
    for clock, extension in [(1000, "SAV"), (2000, "SA1"), (3000, "SA2")]:
        for name, data in zip(("VESKSYS.", "VESKSUB."), system_pair(clock, clock)):
            with open(os.path.join(earlier, name + extension), "wb") as f:
                f.write(data)
            set_time(os.path.join(earlier, name + extension), *stamps[extension])
    code, out, err = run("--folder", earlier, "list")
    for line in ["Earlier system saves, newest first (the game falls back on the newest usable pair)\n"
                 "  1  2026/12/23 09:30  VESKSYS.SA1      1288 bytes  VESKSUB.SA1     20484 bytes  usable\n"
                 "  2  2026/12/20 19:00  VESKSYS.SA2      1288 bytes  VESKSUB.SA2     20484 bytes  usable\n"]:
        check(code == 0 and line in out, "list shows the earlier pairs in Japan's time:\n" + out)
    code, out, err = run("--folder", earlier, "verify")
    check(code == 0 and "no problems found" in out and "note" not in out, "a good pair with copies: %d\n%s" % (code, out))
    code, out, err = run("--folder", earlier, "list", "--json")
    check([pair["state"] for pair in json.loads(out)["earlierPairs"]] == ["usable", "usable"], "JSON:\n" + out)

    copies = os.path.join(top, "copies")
    code, out, err = run("--folder", earlier, "backup", copies)
    check(code == 0 and "backed up 6 files into %s: VESKSYS.SAV VESKSUB.SAV VESKSYS.SA1 VESKSUB.SA1 VESKSYS.SA2 "
          "VESKSUB.SA2\n" % copies in out, "the copies backed up: %d %r %r" % (code, out, err))
    check(times_of(copies) == times_of(earlier), "the copies keep their times: %s" % times_of(copies))
    kept = {n: open(os.path.join(earlier, n), "rb").read() for n in os.listdir(earlier)}

    # The game's first file spoilt, the second file of generation 1 of another write: the game
    # falls back on generation 2.
    with open(os.path.join(earlier, "VESKSYS.SAV"), "wb") as f:
        f.write(b"\0" * 1288)
    shutil.copy(os.path.join(earlier, "VESKSUB.SA2"), os.path.join(earlier, "VESKSUB.SA1"))
    code, out, err = run("--folder", earlier, "verify")
    check(code == 1 and "problem: VESKSYS.SAV (1288 bytes) is not loaded by the game: its variables do not start "
          "with an integer\n" in out and "note: the game will load the earlier system saves of 2026/12/20 19:00 "
          "(VESKSYS.SA2, VESKSUB.SA2) instead\n" in out and "note: the earlier system saves VESKSYS.SA1 and "
          "VESKSUB.SA1 are no pair to fall back on: they are not one write's pair\n" in out, "a fallback:\n" + out)
    code, out, err = run("--folder", earlier, "verify", "--json")
    check(json.loads(out).get("fallback") == {"generation": 2, "files": ["VESKSYS.SA2", "VESKSUB.SA2"],
                                              "date": "2026/12/20 19:00"}, "the fallback in JSON:\n" + out)
    # A player who deleted the first file starts afresh: no fallback is claimed.
    os.remove(os.path.join(earlier, "VESKSYS.SAV"))
    code, out, err = run("--folder", earlier, "verify")
    check(code == 0 and "will load" not in out and "VESKSYS.SAV is missing, so the game starts afresh" in out,
          "a missing first file:\n" + out)

    code, out, err = run("--folder", earlier, "restore", copies)
    check(code == 0, "the copies restored: %d %s" % (code, err))
    for n in kept:
        check(open(os.path.join(earlier, n), "rb").read() == kept[n], "restored as it was: " + n)
    check(times_of(earlier) == times_of(copies), "the restore keeps the copies' times: %s" % times_of(earlier))

    # Where it looked, and the conventions.
    code, out, err = run("--folder=" + saves, "verify")
    check(out.startswith("Save folder %s\n" % saves), "verify names the folder: %r" % out)
    for arguments in [["list", "--json"], ["verify", "--json"]]:
        code, out, err = run("--folder", saves, *arguments)
        check(json.loads(out)["folder"] == saves, "%s gives JSON naming the folder: %r" % (arguments, out[:200]))
    code, out, err = run("--version")
    check(code == 0 and out.startswith("vesk-saves "), "--version: %r" % out)

    # The game's log: named by list with its path, copied by a backup, never written by a restore.
    logged = os.path.join(top, "logged")
    os.mkdir(logged)
    shutil.copy(os.path.join(fixtures, "system.sav"), os.path.join(logged, "VESKSYS.SAV"))
    code, out, err = run("--folder", logged, "list")
    check(code == 0 and "Log (send VESK.LOG with a report of a problem)\n  VESK.LOG     none yet       %s\n"
          % os.path.join(logged, "VESK.LOG") in out, "no log yet:\n" + out)
    log = b"2027-01-03 13:44:37.123 start: VESK 1.1.0\r\n"
    with open(os.path.join(logged, "VESK.LOG"), "wb") as f:
        f.write(log)
    with open(os.path.join(logged, "VESK.LOG.1"), "wb") as f:
        f.write(b"older\r\n")
    code, out, err = run("--folder", logged, "list")
    check(code == 0 and ("  VESK.LOG            %d bytes  %s\n" % (len(log), os.path.join(logged, "VESK.LOG"))) in out
          and "  VESK.LOG.1           7 bytes  %s\n" % os.path.join(logged, "VESK.LOG.1") in out,
          "the log's path in list:\n" + out)
    code, out, err = run("--folder", logged, "list", "--json")
    check(json.loads(out).get("log") == [
        {"file": "VESK.LOG", "path": os.path.join(logged, "VESK.LOG"), "bytes": len(log)},
        {"file": "VESK.LOG.1", "path": os.path.join(logged, "VESK.LOG.1"), "bytes": 7}], "the log in JSON:\n" + out)
    code, out, err = run("--folder", logged, "verify")
    check(code == 0 and "VESK.LOG" not in out, "the log is no problem to verify:\n" + out)
    carried = os.path.join(top, "carried")
    code, out, err = run("--folder", logged, "backup", carried)
    check(code == 0 and sorted(os.listdir(carried)) == ["VESK.LOG", "VESK.LOG.1", "VESKSYS.SAV"],
          "the backup carries the log: %d %s %s" % (code, err, os.listdir(carried) if os.path.isdir(carried) else ""))
    check(os.path.isfile(os.path.join(carried, "VESK.LOG")) and
          open(os.path.join(carried, "VESK.LOG"), "rb").read() == log, "the log backed up as it was")
    with open(os.path.join(logged, "VESK.LOG"), "wb") as f:
        f.write(b"newer\r\n")
    code, out, err = run("--folder", logged, "restore", carried)
    check(code == 0 and open(os.path.join(logged, "VESK.LOG"), "rb").read() == b"newer\r\n",
          "a restore leaves the log alone: %d %s %s" % (code, out, err))
    only_log = os.path.join(top, "only-log")
    os.mkdir(only_log)
    with open(os.path.join(only_log, "VESK.LOG"), "wb") as f:
        f.write(log)
    code, out, err = run("--folder", only_log, "backup", os.path.join(top, "log-alone"))
    check(code == 2 and "holds no save files" in err, "a log alone is no save to back up: %d %r" % (code, err))

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
