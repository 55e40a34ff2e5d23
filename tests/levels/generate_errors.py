#!/usr/bin/env python3
"""The level generator refuses a malformed description with one line naming the file, the
line, the level, the text and what was expected, writes nothing, and never shows a
traceback. Each case changes one thing in a copy of tools/levels/levels.json."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATE = os.path.join(ROOT, "tools", "levels", "generate")
ORIGINAL = open(os.path.join(ROOT, "tools", "levels", "levels.json")).read()


def replaced(old, new):
    assert ORIGINAL.count(old) >= 1, old
    return ORIGINAL.replace(old, new, 1)


def line_of(text, needle):
    return text[: text.index(needle)].count("\n") + 1


def level(name, change):
    """The description with `change` applied to level `name` (a dict edited in place)."""
    desc = json.loads(ORIGINAL)
    for lv in desc["levels"]:
        if lv["name"] == name:
            change(lv)
    return json.dumps(desc, indent=1)


# The first enemy line of Level04, whatever its tuning: COUNT KIND ANGLE DISTANCE [more].
FIRST = next(lv for lv in json.loads(ORIGINAL)["levels"] if lv["name"] == "Level04")["enemies"][0]
COUNT, KIND, ANGLE, DISTANCE, *MORE = FIRST.split()
REST = " ".join(MORE)


def enemy(*words):
    return " ".join(w for w in words if w)


CASES = [
    ("a missing distance", replaced(f'"{FIRST}"', f'"{enemy(COUNT, KIND, ANGLE, REST)}"'),
     f"{{file}}:{{line}}: Level04: '{enemy(COUNT, KIND, ANGLE, REST)}' DISTANCE '{REST}' is not a number "
     "(a number or a range like 20..30)", f'"{enemy(COUNT, KIND, ANGLE, REST)}"'),
    ("too few words", replaced(f'"{FIRST}"', f'"{enemy(COUNT, KIND, ANGLE)}"'),
     f"{{file}}:{{line}}: Level04: '{enemy(COUNT, KIND, ANGLE)}' an enemy group of 3 words, expected COUNT KIND "
     "ANGLE[..ANGLE] DISTANCE[..DISTANCE] [sSPEED] [hHITS]", f'"{enemy(COUNT, KIND, ANGLE)}"'),
    ("an unknown kind", replaced(f'"{FIRST}"', f'"{enemy(COUNT, "ghost", ANGLE, DISTANCE, REST)}"'),
     f"{{file}}:{{line}}: Level04: '{enemy(COUNT, 'ghost', ANGLE, DISTANCE, REST)}' unknown enemy KIND 'ghost' "
     "(plain, armoured, boss)", f'"{enemy(COUNT, "ghost", ANGLE, DISTANCE, REST)}"'),
    ("a count that is not a number", replaced(f'"{FIRST}"', f'"{enemy("one", KIND, ANGLE, DISTANCE, REST)}"'),
     f"{{file}}:{{line}}: Level04: '{enemy('one', KIND, ANGLE, DISTANCE, REST)}' COUNT 'one' is not a whole number",
     f'"{enemy("one", KIND, ANGLE, DISTANCE, REST)}"'),
    ("a bad range", replaced(f'"{FIRST}"', f'"{enemy(COUNT, KIND, ANGLE, DISTANCE + "..x", REST)}"'),
     f"{{file}}:{{line}}: Level04: '{enemy(COUNT, KIND, ANGLE, DISTANCE + '..x', REST)}' DISTANCE 'x' is not a number",
     f'"{enemy(COUNT, KIND, ANGLE, DISTANCE + "..x", REST)}"'),
    ("an item count", replaced('"ice 3"', '"ice three"'),
     "{file}:{line}: Level04: 'ice three' COUNT 'three' is not a whole number", '"ice three"'),
    ("a short scenery line", level("Level05", lambda lv: lv["scenery"].__setitem__(0, "wall 10")),
     "{file}:{line}: Level05: 'wall 10' a scenery line of 2 words, expected KIND ANGLE DISTANCE [N]", '"wall 10"'),
    ("a line that is no text", level("Level05", lambda lv: lv["enemies"].__setitem__(0, 7)),
     '{file}:{line}: Level05: "enemies" holds 7, not a text line', '"name": "Level05"'),
    ("no idea", level("Level06", lambda lv: lv.pop("idea")),
     '{file}:{line}: Level06: has no "idea"', '"name": "Level06"'),
    ("a wave before the start", level("Level06", lambda lv: lv.__setitem__("waves", [{"at": -1, "enemies": []}])),
     "{file}:{line}: Level06: wave 1 arrives at -1 s, expected 0 or later", '"name": "Level06"'),
    ("broken JSON", ORIGINAL.replace('"handMade": [', '"handMade": [,', 1),
     "{file}:2:15: not valid JSON (Expecting value)", None),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        shutil.copytree(os.path.join(ROOT, "data"), data)
        before = {f: open(os.path.join(data, "scenes", f)).read() for f in os.listdir(os.path.join(data, "scenes"))}
        for name, text, expected, needle in CASES:
            path = os.path.join(tmp, "levels.json")
            with open(path, "w") as f:
                f.write(text)
            # Drop one scene's file so a partial write would show.
            os.remove(os.path.join(data, "scenes", "Level30.json"))
            run = subprocess.run([sys.executable, GENERATE, "--data", data, "--levels", path],
                                 capture_output=True, text=True)
            want = "tools/levels/generate: " + expected.format(
                file=path, line=line_of(text, needle) if needle else 0) + "\n"
            problems = []
            if run.returncode == 0:
                problems.append("exit 0")
            if run.stderr != want:
                problems.append("said %r, expected %r" % (run.stderr, want))
            if os.path.exists(os.path.join(data, "scenes", "Level30.json")):
                problems.append("wrote scenes")
            with open(os.path.join(data, "scenes", "Level30.json"), "w") as f:
                f.write(before["Level30.json"])
            if problems:
                failed += 1
                print("FAIL %s: %s" % (name, "; ".join(problems)))
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
