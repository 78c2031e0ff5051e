#!/usr/bin/env python3
"""The Linux vesk-saves on real folders: labels under a fixed time zone, backup then restore
giving the same bytes, a restore that stops half-way saying what it wrote, and the exit codes.
   saves_tool_cli.py VESK_SAVES FIXTURES"""
import calendar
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
    done = subprocess.run([tool, *arguments], capture_output=True, env=env, timeout=60)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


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

    # A file that cannot be written (its temporary name is taken by a folder) stops the restore
    # there, and the tool says what it wrote and what not.
    os.mkdir(os.path.join(saves, "VESK0000.BM~"))
    code, out, err = run("--folder", saves, "restore", backup)
    check(code == 2, "a stopped restore ends with 2")
    check("restore stopped: VESK0000.BMP could not be written" in err and "written: VESKSYS.SAV VESK0000.SAV" in err
          and "not written: VESK0000.BMP VESK.ID" in err, "what a stopped restore says:\n" + err)
    os.rmdir(os.path.join(saves, "VESK0000.BM~"))

    for arguments, says in [(["--folder", saves, "show", "12"], "no slot 12"),
                            (["--folder", saves, "show", "3"], "slot 3 holds no save"),
                            (["--folder", os.path.join(top, "none"), "list"], "no folder"),
                            (["list"], "give one with --folder"),
                            (["--folder", saves, "restore", os.path.join(top, "none")], "no folder")]:
        code, out, err = run(*arguments)
        check(code == 2 and says in err, "%s ends with 2 saying %r: %r" % (arguments, says, err))
        check(err.count("\n") == 1, "one clear line: %r" % err)

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
