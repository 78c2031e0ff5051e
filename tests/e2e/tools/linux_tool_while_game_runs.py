#!/usr/bin/env python3
"""The Linux vesk-saves refuses a restore while VESK.exe runs under Wine with its saves in its
program folder, and restores once the game has ended.
   linux_tool_while_game_runs.py WINE_RUN BIN_DIR LINUX_VESK_SAVES FIXTURES"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

wine_run, bin_dir, tool, fixtures = sys.argv[1:5]
if not os.path.exists(tool):
    print("FAILED: no Linux build of vesk-saves at", tool)
    sys.exit(1)


def game_pids(folder):
    """The VESK.exe processes started from folder: only the test's own game, never another's."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                program = open("/proc/%s/cmdline" % entry, "rb").read().split(b"\0")[0]
            except OSError:
                continue
            if program == os.path.join(folder, "VESK.exe").encode():
                pids.append(int(entry))
    return pids


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


with tempfile.TemporaryDirectory() as top:
    game, backup = os.path.join(top, "game"), os.path.join(top, "backup")
    os.mkdir(game)
    os.mkdir(backup)
    for name in ["VESK.exe", "OXM.DLL", "oxvorbis.dll"]:
        shutil.copy(os.path.join(bin_dir, name), game)
    with open(os.path.join(game, "SYSTEM.OXM"), "w") as f:
        f.write("wait 60000\nend\n")
    shutil.copy(os.path.join(fixtures, "slot.sav"), os.path.join(backup, "VESK0003.SAV"))
    process = subprocess.Popen([wine_run, os.path.join(game, "VESK.exe")], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        # The game is up once Wine shows it as VESK.exe (polled, not timed: 60 s at most).
        for _ in range(600):
            if game_pids(game) or process.poll() is not None:
                break
            time.sleep(0.1)
        check(game_pids(game) != [], "the game started")
        refused = subprocess.run([tool, "--folder", game, "restore", backup], capture_output=True, timeout=60)
        check(refused.returncode == 2 and b"VESK.exe is running" in refused.stderr,
              "refused while the game runs: %d %r" % (refused.returncode, refused.stderr))
        check(not os.path.exists(os.path.join(game, "VESK0003.SAV")), "written while the game ran")
    finally:
        for pid in game_pids(game):
            os.kill(pid, signal.SIGKILL)
        process.wait(timeout=60)
    restored = subprocess.run([tool, "--folder", game, "restore", backup], capture_output=True, timeout=60)
    check(restored.returncode == 0, "restored once the game ended: %d %r" % (restored.returncode, restored.stderr))
    check(os.path.exists(os.path.join(game, "VESK0003.SAV")), "the slot restored")

print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
