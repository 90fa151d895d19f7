#!/usr/bin/env python3
"""Rewrites uses of the error codes as they were before the one registry (engine/error_codes.h
or, after the base layer's move, engine/base/error_codes.h) to the registry's names.

Before, the codes lived in engine::code and in code namespaces of functions, script, access,
links and integrity, with their own headers, and two names had two values. Qualified uses
become engine::code (code:: where the qualifier was relative), the function library's
aliases (`namespace fcode = functions::code;`) go, the old headers become the error header,
and the split names are chosen by the namespace an unqualified use resolved to: in
engine/functions/ InvalidArgument is FunctionArgumentInvalid (2204) and WrongArgumentCount
FunctionArgumentCount (2206); in engine/script/ WrongArgumentCount is RoutineArgumentCount
(2109); elsewhere InvalidArgument is UnusableArgument (7245). Values do not change. For work
merged from a branch that predates the registry; a tree without old uses is left as it is.

Usage: python3 tools/migrate_error_codes.py   (from the root of the checkout)"""
import pathlib
import re

ROOTS = ["engine", "tools", "import", "reindex", "shared", "platform", "batchmove", "scripts", "fuzz"]
OLD_HEADERS = ["engine/dbf/dbf_errors.h", "engine/access/access_errors.h",
               "engine/functions/function_errors.h"]
SPLIT = {("functions", "InvalidArgument"): "FunctionArgumentInvalid",
         ("functions", "WrongArgumentCount"): "FunctionArgumentCount",
         ("script", "WrongArgumentCount"): "RoutineArgumentCount",
         ("engine", "InvalidArgument"): "UnusableArgument"}

def renamed(ns, name):
    return SPLIT.get((ns, name), name)

def home(path):
    """The namespace an unqualified code:: resolved to in this file."""
    p = str(path)
    if p.startswith("engine/functions/"): return "functions"
    if p.startswith("engine/script/"): return "script"
    return "engine"

ERROR_HEADER = ("engine/base/error.h" if pathlib.Path("engine/base/error.h").exists()
                else "engine/error.h")


def rewrite(path, s):
    for h in OLD_HEADERS:
        s = s.replace('#include "%s"' % h, '#include "%s"' % ERROR_HEADER)
    # keep the first of repeated include lines
    seen, out = set(), []
    for line in s.split("\n"):
        if line.startswith('#include "%s"' % ERROR_HEADER):
            if line in seen: continue
            seen.add(line)
        out.append(line)
    s = "\n".join(out)
    # aliases of the function library's codes
    for alias in re.findall(r"^\s*namespace (\w+) = (?:engine::)?functions::code;\n", s, flags=re.M):
        s = re.sub(r"^\s*namespace %s = (engine::)?functions::code;\n" % alias, "", s, flags=re.M)
        if alias != "code":
            s = re.sub(r"\b%s::(\w+)" % alias,
                       lambda m: "code::" + renamed("functions", m.group(1)), s)
    # qualified uses of the sub-namespaces
    s = re.sub(r"\b(engine::)?(functions|script|access|links|integrity)::code::(\w+)",
               lambda m: (m.group(1) or "") + "code::" + renamed(m.group(2), m.group(3)), s)
    s = re.sub(r"\bengine::code::(InvalidArgument|WrongArgumentCount)\b",
               lambda m: "engine::code::" + renamed("engine", m.group(1)), s)
    s = re.sub(r"(?<![\w:])code::(InvalidArgument|WrongArgumentCount)\b",
               lambda m: "code::" + renamed(home(path), m.group(1)), s)
    return s

changed = 0
for root in ROOTS:
    for path in sorted(pathlib.Path(root).rglob("*")):
        if path.suffix not in (".cpp", ".h", ".cc") or not path.is_file(): continue
        s = path.read_text()
        t = rewrite(path, s)
        if t != s:
            path.write_text(t); changed += 1
print(changed, "files rewritten")
