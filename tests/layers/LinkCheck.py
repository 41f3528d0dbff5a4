#!/usr/bin/env python3
"""The layer check at link level: which unit calls which, read from the built objects.

    python3 tests/layers/LinkCheck.py --source <tree root> --build <build folder>
    python3 tests/layers/LinkCheck.py --source <tree root> --objects <folder>...

The include check (LayerCheck.cmake) sees the include lines; a call across
sub-folders needs none when the caller declares what it calls itself or the
declaration sits in a header shared by both. Here every object's symbol table
(nm) tells what it defines and what it takes; a symbol taken by one unit and
defined by another is an arrow between them. A unit is a source with its
header (runtime/engine/Store.cpp and .h); a sub-folder's own sub-folders
belong to it (runtime/display/pages is display).

Rules, each violation printed on a line of its own:
  - runtime/'s and host/'s sub-folders stack in the order LayerCheck.cmake
    gives them (runtime_LAYERS, host_LAYERS, lowest first): none takes a
    symbol from one above it, and every unit lies in one of them;
  - runtime/ takes nothing from blocks/, controllers/ or host/ (it reaches
    them only through the rows and hooks they register);
  - no call circle joins more than two units where one of them lies in
    runtime/, controllers/, host/ or platform/.

With --build, the objects are found in the build tree: an object
<sub>/CMakeFiles/<target>.dir/<path>.o is the one of the source <sub>/<path>
(CMake's layout for sources of the source or the build tree). Objects whose
source no longer exists under --source are left out (leftovers of moved
files); of several objects of one source, one of a target of the source's
own folder is read before one a test program compiles from elsewhere, then
the newest. With --objects, every object below each folder is the one of
the source at its path there.

Prints the arrows between the folders; exits 1 naming every violation.
"""

import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

CHECKED = ("runtime", "host")  # the parts whose sub-folders stack
CIRCLE_PARTS = ("runtime", "controllers", "host", "platform")
FORBIDDEN_FOR_RUNTIME = ("blocks", "controllers", "host")
PARTS = ("runtime", "blocks", "controllers", "host", "platform")
STRING = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"


def read_orders(layer_check):
    """The sub-folder orders of runtime/ and host/, from LayerCheck.cmake."""
    text = open(layer_check, encoding="utf-8").read()
    orders = {}
    for part in CHECKED:
        m = re.search(r"^set\(%s_LAYERS ([^)]*)\)" % part, text, re.M)
        if not m:
            sys.exit("LinkCheck: no %s_LAYERS in %s" % (part, layer_check))
        orders[part] = m.group(1).split()
    return orders


def objects_in_build(build, source):
    """{source path: object file} for the sources of PARTS compiled in the build tree."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(build):
        if os.path.basename(os.path.dirname(dirpath)) != "CMakeFiles" or not dirpath.endswith(".dir"):
            continue
        sub = os.path.relpath(os.path.dirname(os.path.dirname(dirpath)), build)
        for objdir, _, files in os.walk(dirpath):
            for name in files:
                if not name.endswith(".cpp.o"):
                    continue
                rel = os.path.relpath(os.path.join(objdir, name[: -len(".o")]), dirpath).split(os.sep)
                path = os.path.normpath(os.path.join(sub, *[".." if p == "__" else p for p in rel]))
                add_object(found, path, os.path.join(objdir, name), source, "__" not in rel)
        dirnames[:] = []  # objects lie only below the target folder, walked above
    return found


def objects_in_folders(folders, source):
    found = {}
    for folder in folders:
        for objdir, _, files in os.walk(folder):
            for name in files:
                if name.endswith(".cpp.o"):
                    path = os.path.relpath(os.path.join(objdir, name[: -len(".o")]), folder)
                    add_object(found, path, os.path.join(objdir, name), source, True)
    return found


def add_object(found, path, obj, source, own):
    """Keeps obj as the object of path unless a better one is known: one of a
    target of the source's own folder (not a test program that compiles it
    again from elsewhere), then the newest."""
    if path.split(os.sep)[0] not in PARTS or not os.path.isfile(os.path.join(source, path)):
        return
    rank = (own, os.path.getmtime(obj))
    if path not in found or rank > found[path][1]:
        found[path] = (obj, rank)


def symbol_tables(objects):
    """{object: (defined strong, defined weak, taken)} global symbols, from one nm per batch of objects."""
    tables = {obj: (set(), set(), set()) for obj in objects}
    batches = [objects[i::4] for i in range(4) if objects[i::4]]

    def run(batch):
        return subprocess.run(["nm", "-P", "-A", *batch], check=True, capture_output=True, text=True).stdout

    with ThreadPoolExecutor(max_workers=len(batches) or 1) as pool:
        outputs = list(pool.map(run, batches))
    for out in outputs:
        for line in out.splitlines():
            obj, _, rest = line.partition(": ")
            fields = rest.split()
            if obj not in tables or len(fields) < 2:
                continue
            strong, weak, taken = tables[obj]
            name, kind = fields[0], fields[1]
            if kind in "Uwv":
                taken.add(name)
            elif kind in "WVu":
                weak.add(name)
            elif kind.isupper():
                strong.add(name)
    return tables


def unit_of(path):
    return re.sub(r"\.(cpp|h)$", "", path)


def folder_of(unit):
    """runtime/<sub-folder>, host/<sub-folder>, or the top folder (blocks, controllers)."""
    parts = unit.split("/")
    if parts[0] in CHECKED:
        return "/".join(parts[:2]) if len(parts) > 2 else parts[0]
    return parts[0]


def demangle(names):
    names = sorted(names)
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.splitlines()
    if len(out) != len(names):
        return {n: n for n in names}
    return {n: t.replace(STRING, "std::string") for n, t in zip(names, out)}


def circles(units, edges):
    """The strongly connected sets of units (Tarjan), each sorted."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(root):
        work = [(root, iter(sorted(edges[root])))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            unit, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges[nxt]))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[unit] = min(low[unit], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == unit:
                        break
                result.append(sorted(group))

    for unit in sorted(units):
        if unit not in index:
            visit(unit)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True, help="root of the source tree (or of a fixture tree)")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--build", help="build folder whose CMakeFiles/<target>.dir folders hold the objects")
    where.add_argument("--objects", nargs="+", help="folders whose objects lie at their sources' paths")
    parser.add_argument("--layers", help="the include check, whose sub-folder orders hold here too",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "LayerCheck.cmake"))
    args = parser.parse_args()

    orders = read_orders(args.layers)
    found = objects_in_build(args.build, args.source) if args.build else objects_in_folders(args.objects, args.source)
    found = {path: obj for path, (obj, _) in found.items()}
    if not found:
        sys.exit("LinkCheck: no objects of %s below %s: build first"
                 % (", ".join(p + "/" for p in PARTS), args.build or " ".join(args.objects)))
    if args.build:
        for part in PARTS:
            if os.path.isdir(os.path.join(args.source, part)) and not any(p.startswith(part + "/") for p in found):
                sys.exit("LinkCheck: no objects of %s/ below %s: build first" % (part, args.build))

    paths = sorted(found)
    by_object = symbol_tables([found[p] for p in paths])
    tables = {p: by_object[found[p]] for p in paths}

    # The unit that defines each symbol: its one strong definer, else its one
    # weak definer (an inline function every caller emits for itself is
    # nobody's).
    strong_by, weak_by = defaultdict(set), defaultdict(set)
    for path, (strong, weak, _) in tables.items():
        for name in strong:
            strong_by[name].add(unit_of(path))
        for name in weak:
            weak_by[name].add(unit_of(path))
    owner = {n: next(iter(u)) for n, u in weak_by.items() if len(u) == 1}
    owner.update({n: next(iter(u)) for n, u in strong_by.items() if len(u) == 1})

    units = sorted({unit_of(p) for p in paths})
    calls = defaultdict(lambda: defaultdict(set))  # unit -> unit -> symbols
    for path, (_, _, taken) in tables.items():
        here = unit_of(path)
        for name in taken:
            there = owner.get(name)
            if there and there != here:
                calls[here][there].add(name)

    # Each violation: its line, with "{}" where the symbols of its one arrow
    # go, and the arrows listed under it (those of a circle).
    problems = []
    for unit in units:
        part, sub = unit.split("/")[0], unit.split("/")[1] if unit.count("/") > 1 else ""
        if part in orders and sub not in orders[part]:
            problems.append(("%s: %s/%s is not among the sub-folders (%s)"
                             % (unit, part, sub, " < ".join(orders[part])), None, []))

    for here in units:
        for there in sorted(calls[here]):
            a, b = folder_of(here), folder_of(there)
            pa, pb = a.split("/")[0], b.split("/")[0]
            if pa == "runtime" and pb in FORBIDDEN_FOR_RUNTIME:
                problems.append(("%s takes {} from %s: runtime may not call %s, it reaches them only through "
                                 "their rows and hooks" % (here, there, pb), (here, there), []))
            elif pa == pb and pa in orders and a != b:
                order = orders[pa]
                la, lb = a[len(pa) + 1:], b[len(pb) + 1:]
                if la in order and lb in order and order.index(lb) > order.index(la):
                    problems.append(("%s takes {} from %s: %s may not call %s, which stands above it (%s)"
                                     % (here, there, la, lb, " < ".join(order)), (here, there), []))

    edges = {u: set(calls[u]) for u in units}
    for group in circles(units, edges):
        if len(group) > 2 and any(u.split("/")[0] in CIRCLE_PARTS for u in group):
            inner = [(u, v) for u in group for v in sorted(calls[u]) if v in group]
            problems.append(("call circle of %d units: %s" % (len(group), ", ".join(group)), None, inner))

    # The arrows between folders, with the number of symbols each takes.
    arrows = defaultdict(set)
    for here in units:
        for there, names in calls[here].items():
            if folder_of(here) != folder_of(there):
                arrows[(folder_of(here), folder_of(there))] |= names
    for part, order in orders.items():
        print("-- Layer order of %s/ at link level, lowest first: %s" % (part, " < ".join(order)))
    for (a, b) in sorted(arrows):
        print("--   %s -> %s  (%d symbols)" % (a, b, len(arrows[(a, b)])))

    if problems:
        pairs = [p[1] for p in problems if p[1]] + [pair for p in problems for pair in p[2]]
        names = demangle(set().union(*(calls[u][v] for u, v in pairs)) if pairs else set())

        def listed(pair):
            texts = sorted(names[n] for n in calls[pair[0]][pair[1]])
            more = len(texts) - 3
            return ", ".join(texts[:3]) + (" and %d more" % more if more > 0 else "")

        lines = []
        for line, pair, inner in sorted(problems, key=lambda p: p[0]):
            lines.append(line.replace("{}", listed(pair)) if pair else line)
            lines += ["      %s -> %s: %s" % (u, v, listed((u, v))) for u, v in inner]
        print("Link check failed (%d):\n  %s" % (len(problems), "\n  ".join(lines)))
        return 1
    print("-- Link check passed: %d units, every call down the order, none from runtime/ into blocks/, "
          "controllers/ or host/, no call circle over 2 units" % len(units))
    return 0


if __name__ == "__main__":
    sys.exit(main())
