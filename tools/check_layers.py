#!/usr/bin/env python3
"""Holds every target of the tree to the links its CMake declares and to the Qt modules its
place in the tree may use.

The build writes the table this reads (layers.json in the build directory): every
brv_library() call with its folder, the files it leaves out and the libraries it links, and
every other target (programs, tests, the libraries of scripts/ and tools/) with its source
files and links, so the declaration in CMake is the one source of truth and no target can be
left out of the check. A file of target A may include:
  - a header of A itself;
  - a header of a library A links (LIBS or USES of its brv_library, PUBLIC or PRIVATE of
    target_link_libraries), or of one that such a library links PUBLIC, and so on down:
    what a library links PRIVATE (USES) stays its own;
  - <sqlite3.h>, <unicode/...>, <sodium.h> only when A links that package itself.
Anything else (a header of a layer above A, or of a target A does not name) is reported with
file, line and the target it belongs to. The declared links must not form a cycle either.
Test code (a test program, or a library in a tests/ folder) is no layer anyone builds on: it
may include whatever it links all the way down, and the headers of any tests/ folder.

A header belongs to the target that lists it, else to the one that compiles the source of
its name beside it, else to the brv_library whose folder holds it (tests/ folders are not
theirs), else to the one target declared in its folder.

Qt modules: what a target links, all the way down, may reach only the Qt modules its place
allows (QT_RULES below): window code (a library in a ui/ folder), a program that links window
code (one outside tools/: the tools have no windows) and tests may reach every module;
everything else what the longest folder of QT_RULES that holds it allows. Qt Widgets brings
Gui and Core, Gui and Network bring Core.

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

# The Qt modules the targets of a folder may link, the longest folder that holds a target
# deciding. Logic (the programs' libraries, shared/, the tools) reaches Qt Core at most; the
# engine, the platform services, the batch move, the scripts and the run model no Qt at all,
# nor do the command-line tools that do without it.
QT_RULES = {
    "": {"Core"},
    "engine/": set(),
    "platform/": set(),
    "batchmove/": set(),
    "scripts/": set(),
    "shared/run/": set(),
    "tools/brvsql/": set(),
    "tools/dosexport/": set(),
    "tools/faultinject/": set(),
}
QT_ALL = {"Core", "Gui", "Widgets", "Network", "Test"}
QT_BRINGS = {"Widgets": {"Gui", "Core"}, "Gui": {"Core"}, "Network": {"Core"}, "Test": {"Core"}}


def relative(path, root):
    return os.path.relpath(path, root).replace(os.sep, "/") if path else ""


def load(table_path, root):
    with open(table_path, encoding="utf-8") as f:
        targets = json.load(f)
    for t in targets:
        t.setdefault("kind", "library")
        t["dir"] = relative(t["dir"], root)
        t["excludes"] = [re.compile(x) for x in t.get("excludes", [])]
        t["files"] = [relative(x, root) for x in t.get("files", [])] if "files" in t else None
        if t["files"]:  # the folder its files share (a test support library's is tests/...)
            t["dir"] = os.path.commonpath([os.path.dirname(f) or "." for f in t["files"]])
        t["libs"] = t["public"] + t["private"]
    return targets


def source_files(root):
    """Every .cpp and .h of the tree, build trees and hidden folders left out."""
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and
                             not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt")))
        for name in sorted(filenames):
            if name.endswith((".cpp", ".h", ".c")):
                yield relative(os.path.join(dirpath, name), root)


def folder_owner(targets, path):
    """The brv_library whose folder holds `path`, or None."""
    best = None
    for t in targets:
        d = t["dir"]
        if t["files"] is not None or d in ("", "."):
            continue
        if not path.startswith(d + "/"):
            continue
        rest = path[len(d) + 1:]
        if t.get("flat") and "/" in rest:
            continue
        if "/tests/" in "/" + path or any(x.search("/" + path) for x in t["excludes"]):
            continue
        if best is None or len(d) > len(best["dir"]):
            best = t
    return best


def ownership(targets, root):
    """Each source file of the tree -> the target it belongs to (files of no target left out)."""
    listed = {}
    for t in targets:
        for f in t["files"] or []:
            listed.setdefault(f, t)
    by_folder = {}
    for t in targets:
        if t["files"] is not None:
            by_folder.setdefault(t["dir"], []).append(t)
    owners = {}
    for path in source_files(root):
        stem, _ = os.path.splitext(path)
        t = (listed.get(path) or listed.get(stem + ".cpp") or listed.get(stem + ".c")
             or folder_owner(targets, path))
        if t is None:
            alone = by_folder.get(os.path.dirname(path), [])
            t = alone[0] if len(alone) == 1 else None
        if t is not None:
            owners[path] = t
    return owners


def reachable(targets, lib):
    """What `lib`'s files may include: its links, and the PUBLIC links below them."""
    names = {t["name"]: t for t in targets}
    allowed = set(lib["libs"])
    todo = [n for n in lib["libs"] if n in names]
    while todo:
        for dep in names[todo.pop()]["public"]:
            if dep not in allowed:
                allowed.add(dep)
                if dep in names:
                    todo.append(dep)
    return allowed


def linked(targets, lib):
    """Everything `lib` links, all the way down (a static library hands on all its links)."""
    names = {t["name"]: t for t in targets}
    seen = set()
    todo = list(lib["libs"])
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        if name in names:
            todo.extend(names[name]["libs"])
    return seen


def qt_modules(links):
    modules = set()
    for name in links:
        m = re.match(r"^Qt6?::(\w+)$", name)
        if m:
            modules.add(m.group(1))
            modules |= QT_BRINGS.get(m.group(1), set())
    return modules


def is_window_code(t):
    return t["kind"] == "library" and t["dir"].split("/")[-1] == "ui"


def qt_allowed(targets, t):
    names = {x["name"]: x for x in targets}
    if is_window_code(t) or is_test_code(t):
        return QT_ALL, "window code and tests"
    if (t["kind"] == "program" and not (t["dir"] + "/").startswith("tools/")
            and any(is_window_code(names[n]) for n in t["libs"] if n in names)):
        return QT_ALL, "a program with windows"
    folder = max((f for f in QT_RULES if (t["dir"] + "/").startswith(f)), key=len)
    return QT_RULES[folder], f"the targets of {folder or 'the tree'}"


def qt_problems(targets):
    problems = []
    for t in targets:
        allowed, why = qt_allowed(targets, t)
        extra = qt_modules(linked(targets, t)) - allowed
        if extra:
            problems.append(
                f"{t['name']} ({t['dir'] or '.'}) links Qt {', '.join(sorted(extra))}; "
                f"{why} may use Qt {', '.join(sorted(allowed)) or 'nothing'}")
    return problems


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


def is_test_code(t):
    return t["kind"] == "test" or "/tests/" in "/" + t["dir"] + "/"


def check(targets, root):
    problems = []
    for cycle in cycles(targets):
        problems.append("the declared links form a cycle: " + " -> ".join(cycle))
    problems += qt_problems(targets)
    owners = ownership(targets, root)
    for rel, lib in sorted(owners.items()):
        test = is_test_code(lib)
        declared = linked(targets, lib) if test else reachable(targets, lib)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, header = m.group(1) == '"', m.group(2)
                if quoted:
                    target = owners.get(header)
                    if target is None or target is lib or target["name"] in declared:
                        continue
                    if test and "/tests/" in "/" + header:
                        continue
                    problems.append(
                        f"{rel}:{number}: includes {header} of {target['name']}, which "
                        f"{lib['name']} does not link (it reaches: "
                        f"{', '.join(sorted(d for d in declared if '::' not in d)) or 'nothing'})")
                else:
                    for prefix, package in PACKAGES.items():
                        if header.startswith(prefix) and package not in (
                                declared if test else lib["libs"]):
                            problems.append(
                                f"{rel}:{number}: includes <{header}>, but {lib['name']} "
                                f"does not link {package}")
    return problems, len(owners)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = os.path.abspath(argv[2])
    targets = load(argv[1], root)
    problems, checked = check(targets, root)
    for p in problems:
        print(p)
    print(f"{len(targets)} targets, {checked} files: "
          f"{len(problems)} problem(s) against the declared layers and Qt modules")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
