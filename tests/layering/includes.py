#!/usr/bin/env python3
"""Reads every include of the tree and fails on one against the layering.

Folders depend one way: platform <- schema <- faces <- shell <- the subsystem
folders <- app, with update beside shell on platform and schema. A subsystem
folder is used by others only through its face (its api/ sub-folder): the
request structs and services it declares, which the shell and the other
subsystems may name. A face is declarations over platform and schema only:
it uses no shell and no internals, not even its own folder's. No subsystem's
library links another's. Inside platform/ and shell/ the sub-folders form one
order too: a sub-folder includes only those before it. Includes of the tree's
own files name their path from the top ("platform/db/Sql.h"); only tests and
benchmarks include their own helpers by name.

Usage: includes.py [--quiet] [ROOT]   (the repository's top folder; default: two up)
--quiet prints only the faults (the build runs it so).
"""
import os
import re
import sys

# Rank of each top folder: a folder includes only folders of a lower rank.
LAYERS = {
    "platform": 0,
    "schema": 1,
    "shell": 2, "update": 2,
    "admin": 3, "options": 3, "property": 3, "applicants": 3, "letters": 3,
    "sales": 3, "contacts": 3, "reports": 3, "lettings": 3,
    "app": 4,
}
# Folders that meet the others only through their face.
SUBSYSTEMS = {name for name, rank in LAYERS.items() if rank == 3}
# The order of the sub-folders, lowest first.
SUBFOLDER_ORDER = {
    "platform": ["core", "security", "net", "text", "db", "system", "office", "imaging", "calendar",
                 "postcode", "widgets", "report", "map"],
    "shell": ["common", "data", "clients", "record", "exchange", "main"],
}
FACE = "api"
# The main window's class; a subsystem asks the main window for things only
# through the frame interface beside it.
MAIN_WINDOW = "shell/main/Main.h"
FRAME = "shell/main/Frame.h"
# Includes and links against the layering that are known and still to be
# mended, as (file, include) or (CMakeLists.txt, library). Each is reported;
# one that no longer occurs fails the check until it leaves this list, so the
# list only shrinks.
STILL_TO_MEND = set()
SOURCES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def tree_files(root):
    found = []
    for top in list(LAYERS) + ["tests", "bench"]:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(SOURCES):
                    found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def parts(path):
    return path.replace(os.sep, "/").split("/")


def is_face(path):
    p = parts(path)
    return len(p) > 2 and p[0] in SUBSYSTEMS and p[1] == FACE


def subfolder_rank(path):
    p = parts(path)
    order = SUBFOLDER_ORDER.get(p[0])
    if order is None or len(p) < 3:
        return None
    if p[1] not in order:
        return -1
    return order.index(p[1])


# Faces lie between schema and shell.
FACE_RANK = 1.5


def rank(path):
    return FACE_RANK if is_face(path) else LAYERS[parts(path)[0]]


def judge(source, target):
    """Why source may not include target, or None when it may."""
    s, t = parts(source), parts(target)
    if s[0] in ("tests", "bench"):
        if t[0] in ("tests", "bench"):
            return None
        # tests/integration/ joins the real windows of several subsystems.
        if t[0] in SUBSYSTEMS and not is_face(target) and s[0] == "tests" and s[1] not in (t[0], "integration"):
            return f"a test of {s[1]}/ uses the internals of {t[0]}/"
        return None
    if t[0] not in LAYERS:
        return f"{t[0]}/ is no layer"
    if is_face(source) and not is_face(target):
        if t[0] == s[0]:
            return f"a face includes the internals of {s[0]}/"
        if rank(target) > rank(source):
            return f"a face may not depend on {t[0]}/"
        return None
    if s[0] in SUBSYSTEMS and "/".join(t) == MAIN_WINDOW:
        return f"a subsystem reaches the main window only through {FRAME}"
    if s[0] != t[0]:
        if t[0] in SUBSYSTEMS and not is_face(target):
            return f"uses the internals of {t[0]}/ (only {t[0]}/{FACE}/ is its face)"
        if rank(target) > rank(source) or (rank(target) == rank(source) and not is_face(target)):
            return f"{s[0]}/ may not depend on {t[0]}/"
        return None
    rs, rt = subfolder_rank(source), subfolder_rank(target)
    if rs is not None and rt is not None:
        if rs < 0 or rt < 0:
            bad = source if rs < 0 else target
            return f"{'/'.join(parts(bad)[:2])} has no place in the order of {s[0]}/"
        if rt > rs:
            return f"{s[0]}/{s[1]} may not depend on {t[0]}/{t[1]}, which comes after it"
    return None


def main():
    args = [a for a in sys.argv[1:] if a != "--quiet"]
    quiet = len(args) < len(sys.argv) - 1
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), "..", ".."))
    files = tree_files(root)
    known = set(files)
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)
    support = os.path.join("tests", "support")
    faults = []
    pending = set()
    for source in files:
        here = os.path.dirname(source)
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                where = f"{source}:{number}: \"{name}\""
                target = os.path.normpath(name)
                if target not in known:
                    local = os.path.normpath(os.path.join(here, name))
                    in_tests = parts(source)[0] in ("tests", "bench")
                    helpers = by_name.get(os.path.basename(name), [])
                    if in_tests and (local in known or os.path.join(support, name) in known
                                     or (helpers and all(parts(h)[0] in ("tests", "bench") for h in helpers))):
                        continue
                    if os.path.basename(name) in by_name:
                        faults.append(f"{where}: name the file by its path from the top "
                                      f"({' or '.join(by_name[os.path.basename(name)])})")
                    continue
                why = judge(source, target)
                if why and (source, target) in STILL_TO_MEND:
                    pending.add((source, target))
                    if not quiet:
                        print(f"{where}: still to mend: {why}")
                elif why:
                    faults.append(f"{where}: {why}")
    links_pending = set()
    for folder in sorted(SUBSYSTEMS):
        cmake = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.exists(cmake):
            continue
        with open(cmake, encoding="utf-8") as text:
            listing = text.read()
        for call in re.findall(r"target_link_libraries\(([^)]*)\)", listing):
            for other in sorted(SUBSYSTEMS - {folder}):
                if re.search(rf"\bhlm_{other}(_internals)?\b", call):
                    where = f"{folder}/CMakeLists.txt: links hlm_{other}"
                    pair = (f"{folder}/CMakeLists.txt", f"hlm_{other}")
                    if pair in STILL_TO_MEND:
                        if not quiet and pair not in links_pending:
                            print(f"{where}: still to mend")
                        links_pending.add(pair)
                    else:
                        faults.append(f"{where}: a subsystem links no other subsystem's library")
    pending |= links_pending
    for source, target in sorted(STILL_TO_MEND - pending):
        faults.append(f"{source}: \"{target}\" is mended or gone: take it off the list still to mend")
    for fault in faults:
        print(fault)
    if not quiet or faults:
        print(f"{len(files)} files read, {len(pending)} includes and links still to mend, "
              f"{len(faults)} faults against the layering")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
