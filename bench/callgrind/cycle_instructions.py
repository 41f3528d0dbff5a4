#!/usr/bin/env python3
"""Instructions per device cycle of the full mixed engineering, counted by
callgrind, so the figure does not depend on the machine's load.

    bench/callgrind/cycle_instructions.py [--build build/release]
                                          [--cycles 100] [--spread]

Runs emu63_cycle_driver under callgrind, counting only the measured cycles,
and prints instructions per cycle, per block and, for a few block types, per
block of that type (its calc with everything it calls).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Block type -> its calc function.
CALCS = {
    "ABSV": "FbAbsvCalc",
    "ADSU": "FbAdsuCalc",
    "SQRT": "FbSqrtCalc",
    "LINEAR": "FbLinearCalc",
    "SIN": "FbSinCalc",
    "ALLP": "FbAllpCalc",
    "COUN": "FbCounCalc",
    "AND": "FbAndCalc",
    "LIMIT": "FbLimitCalc",
    "TIMER": "FbTimerCalc",
    "L1WRIT": "FbL1WritCalc",
    "L1READ": "FbL1ReadCalc",
    "CONTR": "FbContrCalc",
    "CONTR+": "FbContrPlusCalc",
}

# The scheduler's own instructions (its callees are the calcs).
SCHEDULER = ["RunBlockChain", "CallBlockOfRow", "CallBlock"]

LINE = re.compile(r"^\s*([\d,]+) \([^)]*\)\s+\S*?:([A-Za-z_][\w:]*)\(")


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
        command = ["valgrind", "--tool=callgrind", "--toggle-collect=MeasuredDeviceCycles(int)",
                   f"--callgrind-out-file={out}", driver, str(args.cycles)]
        if args.spread:
            command.append("spread")
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(run.stderr + run.stdout)
        annotate = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                                  capture_output=True, text=True, check=True).stdout
        annotate_self = subprocess.run(["callgrind_annotate", "--threshold=100", out],
                                       capture_output=True, text=True, check=True).stdout

    counts, cycles = {}, args.cycles
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "blocks":
            counts[parts[1]] = int(parts[2])
    inclusive = {}
    for line in annotate.splitlines():
        m = LINE.match(line)
        if m:
            inclusive.setdefault(m.group(2), int(m.group(1).replace(",", "")))
    own = {}
    for line in annotate_self.splitlines():
        m = LINE.match(line)
        if m:
            own[m.group(2)] = own.get(m.group(2), 0) + int(m.group(1).replace(",", ""))
    total = inclusive.get("MeasuredDeviceCycles")
    if total is None:
        sys.exit("callgrind counted nothing in MeasuredDeviceCycles")
    blocks = sum(counts.values())
    print(f"engineering: {blocks} blocks, {'spread over the groups' if args.spread else 'all in group 1'}, "
          f"{cycles} cycles")
    print(f"instructions per cycle: {total / cycles:,.0f}")
    print(f"instructions per block: {total / cycles / blocks:,.0f}")
    scheduling = sum(own.get(f, 0) for f in SCHEDULER)
    print(f"scheduling per block run (chain walk and call, {', '.join(SCHEDULER)}): "
          f"{scheduling / cycles / blocks:,.0f}")
    print("per block of a type (calc with what it calls; all in group 1 every block runs every cycle):")
    for name, calc in CALCS.items():
        if name in counts and calc in inclusive:
            print(f"  {name:8} {counts[name]:4} blocks  {inclusive[calc] / cycles / counts[name]:9,.0f}")


if __name__ == "__main__":
    main()
