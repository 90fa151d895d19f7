#!/usr/bin/env python3
"""The layer check on a small tree of its own: each way a target can break its layer is
reported, and the tree that keeps to its declarations passes."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_layers  # noqa: E402


def library(name, folder, public=(), private=()):
    return {"name": name, "dir": folder, "flat": False, "excludes": [],
            "public": list(public), "private": list(private)}


def target(name, kind, files, public=(), private=()):
    return {"name": name, "kind": kind, "dir": os.path.dirname(files[0]), "files": files,
            "public": list(public), "private": list(private)}


class LayerCheckTest(unittest.TestCase):
    def problems(self, change=None, includes=None):
        """The problems of the sound tree below, after `change` to its table and with the
        extra include lines `includes` (file -> line)."""
        with tempfile.TemporaryDirectory() as root:
            files = {
                "engine/base.h": "",
                "logic/run.cpp": '#include "engine/base.h"\n',
                "logic/ui/window.cpp": '#include "logic/run.h"\n',
                "logic/run.h": "",
                "tools/demo/main.cpp": '#include "engine/base.h"\n',
                "program/main.cpp": '#include "logic/ui/window.h"\n',
                "logic/ui/window.h": "",
            }
            for path, line in (includes or {}).items():
                files[path] = files.get(path, "") + line + "\n"
            table = [
                library("engine", os.path.join(root, "engine")),
                library("logic", os.path.join(root, "logic"), public=["engine", "Qt6::Core"]),
                library("window", os.path.join(root, "logic/ui"), public=["logic", "Qt6::Widgets"]),
                target("tool", "program", [os.path.join(root, "tools/demo/main.cpp")],
                       private=["engine", "Qt6::Core"]),
                target("program", "program", [os.path.join(root, "program/main.cpp")],
                       private=["window"]),
            ]
            for entry in table:
                entry["excludes"] = ["/ui/"] if entry["name"] == "logic" else entry.get(
                    "excludes", [])
            if change:
                change({t["name"]: t for t in table})
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            with open(os.path.join(root, "layers.json"), "w") as f:
                json.dump(table, f)
            problems, _ = check_layers.check(
                check_layers.load(os.path.join(root, "layers.json"), root), root)
            return problems

    def test_a_tree_that_keeps_to_its_declarations_passes(self):
        self.assertEqual(self.problems(), [])

    def test_each_break_of_a_layer_is_reported(self):
        cases = [
            ("an include of a layer above", None,
             {"engine/base.h": '#include "logic/run.h"'}, "engine/base.h:1: includes logic/run.h"),
            ("a tool's include of a target it does not link", None,
             {"tools/demo/main.cpp": '#include "logic/run.h"'}, "tools/demo/main.cpp:2: includes logic/run.h"),
            ("a package the target does not link", None,
             {"logic/run.cpp": "#include <sqlite3.h>"}, "does not link PkgConfig::SQLITE3"),
            ("a logic library linking the widgets",
             lambda t: t["logic"]["public"].append("Qt6::Widgets"), None,
             "logic (logic) links Qt Gui, Widgets"),
            ("a tool without windows linking window code",
             lambda t: t["tool"]["private"].append("window"), None,
             "tool (tools/demo) links Qt Gui, Widgets"),
            ("the engine linking Qt Core",
             lambda t: t["engine"]["public"].append("Qt6::Core"), None, "engine (engine) links Qt Core"),
            ("a cycle of links",
             lambda t: t["engine"]["public"].append("logic"), None, "form a cycle"),
        ]
        for what, change, includes, expected in cases:
            with self.subTest(what):
                problems = self.problems(change, includes)
                self.assertTrue(any(expected in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
