#!/usr/bin/env python3
"""Moves the engine's base layer (the files of engine/ itself) into engine/base/.

Every .h/.cpp directly in engine/ is moved with `git mv`; every mention of such a file as
engine/<name>.h, engine/<name>.cpp or engine/<name>.* in the tracked sources, CMake files,
scripts and docs becomes engine/base/<name>...; a block of #include "..." lines that changed
is sorted again; brv_base's folder in engine/CMakeLists.txt becomes engine/base. Nothing
else changes, so the script can be run again on a tree with other work merged in (a file
added to engine/ there moves with the rest). A tree already moved is left as it is.

Usage: python3 tools/move_base_layer.py   (from the root of the checkout, a clean tree)
"""
import pathlib
import re
import subprocess
import sys

REWRITTEN_SUFFIXES = (".h", ".cpp", ".cc", ".md", ".py", ".cmake", ".sh", ".txt")


def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True, text=True).stdout


def base_files():
    return sorted(p for p in pathlib.Path("engine").iterdir()
                  if p.is_file() and p.suffix in (".h", ".cpp"))


def sort_changed_include_blocks(lines, changed):
    """Sorts each run of consecutive #include "..." lines that holds a changed line."""
    out, i = [], 0
    while i < len(lines):
        if not lines[i].startswith('#include "'):
            out.append(lines[i])
            i += 1
            continue
        j = i
        while j < len(lines) and lines[j].startswith('#include "'):
            j += 1
        block = lines[i:j]
        out.extend(sorted(block) if any(k in changed for k in range(i, j)) else block)
        i = j
    return out


def main():
    if not pathlib.Path("engine/CMakeLists.txt").exists():
        sys.exit("run from the root of the checkout")
    moved = base_files()
    if not moved:
        print("engine/ holds no files of its own: nothing to move")
        return
    stems = sorted({p.stem for p in moved}, key=len, reverse=True)
    mention = re.compile(r"(?<![\w/.])engine/(%s)(\.h|\.cpp|\.\*)(?![\w])"
                         % "|".join(re.escape(s) for s in stems))

    pathlib.Path("engine/base").mkdir(exist_ok=True)
    for p in moved:
        git("mv", str(p), "engine/base/" + p.name)

    rewritten = 0
    for name in git("ls-files").splitlines():
        path = pathlib.Path(name)
        if not (path.suffix in REWRITTEN_SUFFIXES or path.name == "CMakeLists.txt"):
            continue
        if path.resolve() == pathlib.Path(__file__).resolve() or not path.is_file():
            continue
        text = path.read_text(encoding="utf-8")
        lines = text.split("\n")
        changed = set()
        for k, line in enumerate(lines):
            new = mention.sub(lambda m: "engine/base/" + m.group(1) + m.group(2), line)
            if new != line:
                lines[k] = new
                changed.add(k)
        if path.suffix in (".h", ".cpp", ".cc"):
            lines = sort_changed_include_blocks(lines, changed)
        new_text = "\n".join(lines)
        if path.as_posix() == "engine/CMakeLists.txt":
            new_text = re.sub(r"brv_library\(brv_base DIR \$\{E\} FLAT ",
                              "brv_library(brv_base DIR ${E}/base ", new_text)
        if new_text != text:
            path.write_text(new_text, encoding="utf-8")
            rewritten += 1
    print("moved %d files into engine/base/, rewrote %d files" % (len(moved), rewritten))


if __name__ == "__main__":
    main()
