#!/usr/bin/env python3
"""Knowledge runs one way: a folder of src/ includes only the folders below
it, and no include makes a cycle between folders.

  python3 tests/layers/test_includes.py SRC_DIR     checks the tree
  python3 tests/layers/test_includes.py --fixtures  checks the check

Each include of another folder's header that the table below does not allow
is named with its file and line and the edge it adds; then each cycle the
includes make between folders. A folder the table does not know fails too:
a new room needs its place among the others first.
"""

import os
import re
import sys
import tempfile

SCREENS = ["title", "week", "military", "policy", "extras"]
# Each folder and the folders it may include besides itself, lowest first.
LAYERS = {
    "core": [],
    "extras": ["core"],
    "policy": ["core"],
    "military": ["extras", "core"],
    "week": ["military", "policy", "extras", "core"],
    "title": ["week", "military", "policy", "extras", "core"],
    "platform/system": ["core"],
    "platform/sound": ["platform/system", "core"],
    "platform/headless": ["core"],
    "platform/replay": ["core"],
    "platform/text_mode": ["core"],
    "platform/terminal": ["platform/sound", "platform/system", "core"],
    "platform/window": ["platform/text_mode", "platform/sound", "platform/system", "core"],
    "platform/web": ["platform/text_mode", "core"],
}
LAYERS["app"] = [folder for folder in LAYERS]

# The back ends' libraries, which core and the screens never see.
BACK_END_HEADERS = re.compile(r"(SDL|curses|ncurses|alsa/|chafa|glib|emscripten)")
KEEP_OUT = {"core", *SCREENS}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The folder a path under src/ (or an include of one) lies in."""
    parts = path.split("/")
    for n in (2, 1):
        if len(parts) > n and "/".join(parts[:n]) in LAYERS:
            return "/".join(parts[:n])
    return None


def includes(src):
    """(file, line number, quoted?, included path) for each include."""
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        yield os.path.relpath(path, src), number, m.group(1) == '"', m.group(2)


def cycles(edges):
    """Every cycle of the folder graph, each once, as a list of folders."""
    found, seen = [], set()

    def walk(node, path):
        for nxt in sorted(edges.get(node, ())):
            if nxt in path:
                cycle = path[path.index(nxt):]
                key = frozenset(cycle)
                if key not in seen:
                    seen.add(key)
                    found.append(cycle + [nxt])
            elif len(path) < len(LAYERS) + 1:
                walk(nxt, path + [nxt])

    for start in sorted(edges):
        walk(start, [start])
    return found


def problems(src):
    out, edges, unknown = [], {}, set()
    for file, line, quoted, target in includes(src):
        here = folder_of(file)
        if here is None:
            parts = file.split("/")
            unknown.add("/".join(parts[:2] if parts[0] == "platform" else parts[:1]))
            continue
        if not quoted:
            if here in KEEP_OUT and BACK_END_HEADERS.match(target):
                out.append(f"{file}:{line}: {here} includes <{target}>, a back end's library")
            continue
        there = folder_of(target)
        if there is None or there == here:
            continue  # a header beside it, or one the build generates
        edges.setdefault(here, set()).add(there)
        if there not in LAYERS[here]:
            out.append(f"{file}:{line}: {here} -> {there} ({target}): {here} may include only "
                       f"{', '.join(LAYERS[here]) or 'itself'}")
    for folder in sorted(unknown):
        out.append(f"{folder}/: a folder the layers do not know; give it its place in {__file__}")
    for cycle in cycles(edges):
        out.append("a cycle between folders: " + " -> ".join(cycle))
    return out


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


# (what, files of a small tree, texts the problems must hold; none: no problem)
FIXTURES = [
    ("downward includes only", {
        "core/screen.h": "#pragma once\n#include <array>\n",
        "week/game_screen.cpp": '#include "week/game_screen.h"\n#include "policy/budget.h"\n#include "core/screen.h"\n',
        "platform/terminal/host.cpp": '#include <curses.h>\n#include "platform/sound/speaker.h"\n',
        "app/main.cpp": '#include "platform/window/window_host.h"\n#include "title/startup.h"\n',
    }, []),
    ("core includes a screen", {
        "core/save_file.cpp": '#include "core/save_file.h"\n\n#include "week/game_screen.h"\n',
        "week/game_screen.cpp": '#include "core/save_file.h"\n',
    }, ["core/save_file.cpp:3: core -> week (week/game_screen.h)", "a cycle between folders: core -> week -> core"]),
    ("a screen includes a back end", {
        "extras/story.cpp": '#include "platform/terminal/terminal_host.h"\n',
    }, ["extras/story.cpp:1: extras -> platform/terminal"]),
    ("one back end includes another", {
        "platform/window/host.cpp": '#include "platform/terminal/terminal_input.h"\n',
    }, ["platform/window/host.cpp:1: platform/window -> platform/terminal"]),
    ("the browser includes the window", {
        "platform/web/web_host.cpp": '#include "platform/window/window_host.h"\n',
    }, ["platform/web/web_host.cpp:1: platform/web -> platform/window"]),
    ("a lower screen includes a higher one", {
        "policy/budget.cpp": '#include "week/game_screen.h"\n',
    }, ["policy/budget.cpp:1: policy -> week"]),
    ("core includes SDL", {
        "core/console.cpp": "#include <SDL.h>\n",
    }, ["core/console.cpp:1: core includes <SDL.h>"]),
    ("a folder without a place", {
        "shell/decimal.cpp": '#include "core/numbers.h"\n',
    }, ["shell/: a folder the layers do not know"]),
]


def check_fixtures():
    failed = 0
    for what, files, expected in FIXTURES:
        with tempfile.TemporaryDirectory() as root:
            write(root, files)
            found = problems(root)
        ok = all(any(e in p for p in found) for e in expected) and (expected or not found)
        if not ok:
            failed += 1
            print(f"FAIL {what}: expected {expected}, found:\n  " + "\n  ".join(found or ["nothing"]))
    return failed


def main():
    if sys.argv[1:] == ["--fixtures"]:
        sys.exit(1 if check_fixtures() else 0)
    found = problems(sys.argv[1])
    for p in found:
        print(p)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
