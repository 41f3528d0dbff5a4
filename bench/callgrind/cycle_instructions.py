#!/usr/bin/env python3
"""Instructions per device cycle of the full mixed engineering, counted by
callgrind, so the figure does not depend on the machine's load.

    bench/callgrind/cycle_instructions.py [--build build/release]
                                          [--cycles 100] [--spread]

Runs emu63_cycle_driver under callgrind, counting only the measured cycles.
The engineering is the mixed one with its larger blocks (APROG, DPROG,
DUROV) on a unit with the real-time clock. Prints:

  - instructions per cycle, split into the display (the display cycle and
    the LCD copy), the plant model, the block runs and the rest of the cycle;
  - block runs per cycle, counted from the calls callgrind saw (chain blocks
    called by the chain walk, fixed blocks called one by one), so that with
    --spread, where a chain runs only in its phase, a figure per block run is
    still per block run;
  - the block runs' instructions per block run, the chain walk's own
    instructions per chain block run and the fixed blocks' call per fixed
    block run;
  - per block type's calc: its runs per cycle and instructions per run (the
    calc with everything it calls).
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Functions whose inclusive cost is the display's share of a cycle.
DISPLAY = ["DisplayCycle", "CopyAllLcdBands"]
# The plant model's share.
PLANT = ["RunPlantModel"]
# Functions that run blocks. The block runs' share is what the rest of the
# cycle spends in calls into them (the compiler may inline the small ones
# into the device cycle, so their callers are not known in advance).
BLOCK_RUNS = ["RunInputBlocks", "RunBusBlocks", "RunSignalBlocks", "ScheduleBlocks", "RunOutputBlocks",
              "RunAllBlocksOnce", "RunFixedPhase", "RunFixedNumbers", "RunFixedBlock", "RunBlockChain",
              "FollowChainLinks"]
# The chain walk: its own instructions are the walk; its callees the chain
# blocks (FollowChainLinks walks by the links before a sound link).
CHAIN_WALK = ["RunBlockChain", "FollowChainLinks"]
# The fixed blocks' path: own instructions of these; the callees of
# RunFixedPhase (from the steps) and of CallBlockOfRow (by number) are the
# fixed blocks.
FIXED_CALL = ["RunInputBlocks", "RunBusBlocks", "RunSignalBlocks", "RunOutputBlocks", "RunFixedPhase",
              "RunFixedNumbers", "RunFixedBlock", "BlockRow", "CallBlockOfRow"]
FIXED_CALLER = ["RunFixedPhase", "CallBlockOfRow"]


def base_name(name):
    """The function's name without namespace marker of an anonymous namespace
    and without its parameter list."""
    name = name.replace("(anonymous namespace)::", "")
    depth, out = 0, []
    for ch in name:
        if ch == "(" and depth == 0 and out:
            break
        depth += ch == "<"
        depth -= ch == ">"
        out.append(ch)
    return "".join(out)


def read_profile(path):
    """The total, the own cost per function, and per call edge (caller,
    callee) the calls and their inclusive cost, from a callgrind output file
    (one event)."""
    names = {}
    own = collections.Counter()
    calls = collections.Counter()
    call_cost = collections.Counter()

    def name_of(field):
        m = re.match(r"\((\d+)\)(?: (.*))?$", field)
        if not m:
            return field
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        return names[m.group(1)]

    fn = callee = None
    pending_calls = None
    total = 0
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("summary:"):
                total = int(line.split()[1])
            elif line.startswith("fn="):
                fn = name_of(line[3:])
            elif line.startswith("cfn="):
                callee = name_of(line[4:])
            elif line.startswith("calls="):
                pending_calls = int(line[6:].split()[0])
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                parts = line.split()
                cost = int(parts[-1]) if len(parts) > 1 else 0
                if pending_calls is not None:
                    calls[(fn, callee)] += pending_calls
                    call_cost[(fn, callee)] += cost
                    pending_calls = None
                elif fn is not None:
                    own[fn] += cost
    return total, own, calls, call_cost


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--cycles", type=int, default=100)
    parser.add_argument("--spread", action="store_true", help="blocks spread over the time groups")
    args = parser.parse_args()
    driver = os.path.join(args.build, "bench", "emu63_cycle_driver")
    if not os.access(driver, os.X_OK):
        sys.exit(f"{driver} not built: cmake --build {args.build} --target emu63_cycle_driver")
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is not installed")

    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        # Callgrind dumps (and zeroes) its counters on entering and on leaving
        # MeasuredDeviceCycles: the second file holds exactly the measured
        # cycles, their call counts included (which --toggle-collect would
        # also count outside).
        measured = "MeasuredDeviceCycles(int)"
        command = ["valgrind", "--tool=callgrind", f"--dump-before={measured}", f"--dump-after={measured}",
                   "--compress-strings=no", "--compress-pos=no", f"--callgrind-out-file={out}", driver,
                   str(args.cycles)]
        if args.spread:
            command.append("spread")
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(run.stderr + run.stdout)
        dump = out + ".2"
        if not os.path.exists(dump):
            sys.exit("callgrind wrote no dump after MeasuredDeviceCycles")
        total, own_full, calls_full, cost_full = read_profile(dump)

    # Everything by base name.
    own = collections.Counter()
    for f, c in own_full.items():
        own[base_name(f)] += c
    calls = collections.Counter()
    call_cost = collections.Counter()
    for (caller, callee), n in calls_full.items():
        key = (base_name(caller), base_name(callee))
        calls[key] += n
        call_cost[key] += cost_full[(caller, callee)]

    def inclusive(name):
        return own[name] + sum(c for (caller, _), c in call_cost.items() if caller == name)

    counts, cycles = {}, args.cycles
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "blocks":
            counts[parts[1]] = int(parts[2])
    if total == 0:
        sys.exit("callgrind counted nothing in MeasuredDeviceCycles")
    blocks = sum(counts.values())

    display = sum(inclusive(f) for f in DISPLAY)
    plant = sum(inclusive(f) for f in PLANT)
    block_share = sum(c for (caller, callee), c in call_cost.items() if callee in BLOCK_RUNS and caller not in BLOCK_RUNS)
    chain_runs = sum(n for (caller, _), n in calls.items() if caller in CHAIN_WALK)
    fixed_runs = sum(n for (caller, _), n in calls.items() if caller in FIXED_CALLER)
    runs = chain_runs + fixed_runs

    print(f"engineering: {blocks} blocks, {'spread over the groups' if args.spread else 'all in group 1'}, "
          f"{cycles} cycles")
    print(f"instructions per cycle: {total / cycles:,.0f}")
    print(f"  display ({', '.join(DISPLAY)}): {display / cycles:,.0f}")
    print(f"  plant model ({', '.join(PLANT)}): {plant / cycles:,.0f}")
    print(f"  block runs (calls into {', '.join(BLOCK_RUNS[:6])}, ...): {block_share / cycles:,.0f}")
    print(f"  rest of the cycle: {(total - display - plant - block_share) / cycles:,.0f}")
    print(f"block runs per cycle: {runs / cycles:,.1f} (chain {chain_runs / cycles:,.1f}, "
          f"fixed {fixed_runs / cycles:,.1f})")
    if runs:
        print(f"instructions per block run: {block_share / runs:,.0f}")
    if chain_runs:
        walk = sum(own[f] for f in CHAIN_WALK)
        print(f"chain walk per chain block run ({', '.join(CHAIN_WALK)}, own): {walk / chain_runs:,.0f}")
    if fixed_runs:
        fixed = sum(own[f] for f in FIXED_CALL)
        print(f"fixed block call per fixed block run ({', '.join(FIXED_CALL)}, own): {fixed / fixed_runs:,.0f}")

    # Per calc: the callees of the chain walk and of the fixed call.
    per_calc = collections.Counter()
    per_calc_runs = collections.Counter()
    for (caller, callee), n in calls.items():
        if caller in CHAIN_WALK + FIXED_CALLER:
            per_calc_runs[callee] += n
            per_calc[callee] += call_cost[(caller, callee)]
    print("per block calc (runs per cycle, instructions per run with what it calls):")
    for calc in sorted(per_calc, key=lambda c: -per_calc[c] / per_calc_runs[c]):
        print(f"  {calc:48} {per_calc_runs[calc] / cycles:7.1f}  {per_calc[calc] / per_calc_runs[calc]:9,.0f}")


if __name__ == "__main__":
    main()
