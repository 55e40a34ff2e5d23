#!/usr/bin/env python3
"""The game's exit status against what it printed: a run that reported an error exits 1 with
the error's one line, whatever the error was (a broken build list, a missing clip, an output
path that is no regular file, a file-size limit, a reference a level left out); a command line
it cannot play exits 2. Each case plays on its own copy of the data and its own player folder.
    exit_codes.py GAME DATA"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

GAME, DATA = sys.argv[1], sys.argv[2]


def edit(path, old, new):
    with open(path) as f:
        text = f.read()
    assert old in text, (path, old)
    with open(path, "w") as f:
        f.write(text.replace(old, new, 1))


def outbox_fifo(work, data):
    folder = os.path.join(work, "player", "beamgame", "analytics")
    os.makedirs(folder)
    os.mkfifo(os.path.join(folder, "stats.jsonl"))


def drop_win_panel(work, data):
    import json
    path = os.path.join(data, "scenes", "UIScene.json")
    with open(path) as f:
        scene = json.load(f)

    def walk(node):
        if isinstance(node, dict):
            if node.get("type") == "UIManager":
                del node["_winPanel"]
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)
    walk(scene)
    with open(path, "w") as f:
        json.dump(scene, f)


# name, set-up (work folder, data folder), arguments, shell prefix, exit status, stderr pattern
CASES = [
    ("a syntax error in the build list", lambda w, d: edit(os.path.join(d, "build.json"), "{", "{,"), [], "", 1,
     r"build\.json: .*line 1"),
    ("a missing clip", lambda w, d: edit(os.path.join(d, "animations", "panel_show.clip.json"), '"Show"', '"Shown"'),
     [], "", 1, r"no clip named Show|Clip Show doesn't exist"),
    ("an outbox that is a FIFO", outbox_fifo, [], "", 1, r"analytics outbox .*stats\.jsonl: it is not a regular file"),
    ("a recording onto a FIFO", lambda w, d: os.mkfifo(os.path.join(w, "out.wav")), ["--record-audio", "{work}/out.wav"],
     "", 1, r"out\.wav: cannot be written: it is not a regular file"),
    ("a file-size limit", None, ["--record-audio", "{work}/big.wav"], "ulimit -f 64; ", 1,
     r"big\.wav: write failed \(File too large\)"),
    ("a reference the level left out", drop_win_panel, [], "", 1,
     r"scenes/UIScene\.json: [^\n]*UIManager\._winPanel: required, but nothing is set"),
    ("a level past the sequence", None, ["--level", "31"], "", 2, r"--level: '31' is past the last level \(the sequence has 30\)"),
    ("a screenshot too large", None, ["--screenshot", "{work}/x.png", "--screen", "16384x16384"], "", 2,
     r"--screen: '16384x16384' is not a size WxH from 64x64 to 4096x4096"),
]


def main():
    failed = 0
    for name, setup, args, prefix, status, pattern in CASES:
        work = tempfile.mkdtemp(prefix="beamgame-exit-")
        try:
            data = os.path.join(work, "data")
            shutil.copytree(DATA, data)
            if setup:
                setup(work, data)
            argv = [GAME, "--headless", "--levels", "2", "--data", data, "--prefs", os.path.join(work, "prefs.json")]
            argv += [a.format(work=work) for a in args]
            command = prefix + " ".join("'%s'" % a for a in argv)
            env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "player"))
            run = subprocess.run(["sh", "-c", command], capture_output=True, text=True, timeout=300, env=env,
                                 stdin=subprocess.DEVNULL)
            problems = []
            if run.returncode != status:
                problems.append("exit %d, expected %d" % (run.returncode, status))
            if not re.search(pattern, run.stderr):
                problems.append("no line matching %r" % pattern)
            left = [f for _, _, files in os.walk(work) for f in files if ".tmp-" in f]
            if left:
                problems.append("temporary files left: %s" % left)
            if problems:
                failed += 1
                print("FAIL %s: %s\n%s" % (name, "; ".join(problems), run.stderr[-2000:]))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
