#!/usr/bin/env python3
"""Holds every include line of the libraries to the dependencies their CMake declares.

The build writes the table this reads (layers.json in the build directory, from every
brv_library() call: its folder, the files it leaves out, the libraries it links), so the
declaration in CMake is the one source of truth. A file of library A may include:
  - a header of A itself;
  - a header of a library A links (LIBS or USES of its brv_library), or of one that such a
    library links PUBLIC (LIBS), and so on down: what a library links PRIVATE (USES) stays
    its own;
  - <sqlite3.h>, <unicode/...>, <sodium.h> only when A links that package itself.
Anything else (a header of a layer above A, or of a layer A does not name) is reported with
file, line and the library it belongs to, and the check fails. The declared links must not
form a cycle either. Tests (tests/ folders) are not libraries and are not checked.

Usage: check_layers.py <layers.json> <source root>
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
PACKAGES = {  # system header (prefix) -> the imported target that provides it
    "sqlite3.h": "PkgConfig::SQLITE3",
    "unicode/": "PkgConfig::ICU",
    "sodium.h": "PkgConfig::SODIUM",
}


def load(table_path, root):
    with open(table_path, encoding="utf-8") as f:
        libraries = json.load(f)
    for lib in libraries:
        lib["dir"] = (os.path.relpath(lib["dir"], root).replace(os.sep, "/")
                      if lib["dir"] else "")
        lib["excludes"] = [re.compile(x) for x in lib["excludes"]]
        lib["libs"] = lib["public"] + lib["private"]
    return libraries


def reachable(libraries, lib):
    """What `lib`'s files may include: its links, and the PUBLIC links below them."""
    names = {l["name"]: l for l in libraries}
    allowed = set(lib["libs"])
    todo = [n for n in lib["libs"] if n in names]
    while todo:
        for dep in names[todo.pop()]["public"]:
            if dep not in allowed:
                allowed.add(dep)
                if dep in names:
                    todo.append(dep)
    return allowed


def owner(libraries, path):
    """The library whose folder holds `path` (relative to the source root), or None."""
    best = None
    for lib in libraries:
        d = lib["dir"]
        if d in ("", "."):
            continue
        if not path.startswith(d + "/"):
            continue
        rest = path[len(d) + 1:]
        if lib.get("flat") and "/" in rest:
            continue
        if "/tests/" in "/" + path or any(x.search("/" + path) for x in lib["excludes"]):
            continue
        if best is None or len(d) > len(best["dir"]):
            best = lib
    return best


def files_of(libraries, lib, root):
    top = os.path.join(root, lib["dir"])
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith((".cpp", ".h")):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
            if owner(libraries, rel) is lib:
                yield rel


def cycles(libraries):
    names = {lib["name"]: lib for lib in libraries}
    state = {}
    found = []

    def visit(name, trail):
        if state.get(name) == "done":
            return
        if state.get(name) == "open":
            found.append(trail[trail.index(name):] + [name])
            return
        state[name] = "open"
        for dep in names[name]["libs"]:
            if dep in names:
                visit(dep, trail + [name])
        state[name] = "done"

    for name in names:
        visit(name, [])
    return found


def check(libraries, root):
    problems = []
    for cycle in cycles(libraries):
        problems.append("the declared links form a cycle: " + " -> ".join(cycle))
    for lib in libraries:
        if not lib["dir"]:
            continue
        declared = reachable(libraries, lib)
        for rel in files_of(libraries, lib, root):
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quoted, header = m.group(1) == '"', m.group(2)
                    if quoted:
                        target = owner(libraries, header)
                        if target is None or target is lib or target["name"] in declared:
                            continue
                        problems.append(
                            f"{rel}:{number}: includes {header} of {target['name']}, which "
                            f"{lib['name']} does not link (it reaches: "
                            f"{', '.join(sorted(d for d in declared if '::' not in d)) or 'nothing'})")
                    else:
                        for prefix, package in PACKAGES.items():
                            if header.startswith(prefix) and package not in lib["libs"]:
                                problems.append(
                                    f"{rel}:{number}: includes <{header}>, but {lib['name']} "
                                    f"does not link {package}")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = os.path.abspath(argv[2])
    libraries = load(argv[1], root)
    problems = check(libraries, root)
    for p in problems:
        print(p)
    checked = sum(1 for lib in libraries if lib["dir"] for _ in files_of(libraries, lib, root))
    print(f"{len(libraries)} libraries, {checked} files: "
          f"{len(problems)} include(s) against the declared layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
