#!/usr/bin/env python3
"""Instructions per simulation step of the whole program in turbo, counted
by callgrind, so the figure does not depend on the machine's load.

    bench/callgrind/host_step_instructions.py [--build build/release]
                                              [--steps 1000 3000] [--plugin]
                                              [--view-io]

Runs emu63 headless (offscreen) on the default project with the word turbo
and an input script of TURBO and WAIT n, which ends the program at the
script's end, under callgrind, once for each of the two step counts. Start-up
and shut-down cost the same in both runs, so the difference of the two totals
divided by the difference of the steps is what one step costs: the host's
work before and after the device cycle and the device cycle itself. Each run
has a fresh configuration and link directory and a fixed clock. Prints the
two totals, the instructions per step, and per step the device cycle
(RunDeviceCycle) and the host's part apart.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLOCK = "2024-01-01 12:00:00"


def run_once(emu63, project, steps, plugin, view_io, tmp):
    """Total instructions of one run of the given steps, and the inclusive
    instructions of RunDeviceCycle in it."""
    root = os.path.join(tmp, f"run{steps}")
    config = os.path.join(root, "config")
    link = os.path.join(root, "link")
    os.makedirs(config)
    os.makedirs(link, mode=0o700)
    if view_io:
        # The value dialogs shown, as the whole-program tests run.
        with open(os.path.join(config, "emu63.INI"), "w") as ini:
            ini.write("[Settings]\nValid=1\nViewIO=1\nAutoLoad=0\nLanguage=1\n")
    script = os.path.join(root, "steps.scr")
    with open(script, "w") as f:
        f.write(f"TURBO\nWAIT {steps}\n")
    out = os.path.join(root, "callgrind.out")
    env = dict(os.environ)
    env.update({"QT_QPA_PLATFORM": "offscreen", "EMU63_CONFIG_DIR": config, "EMU63_LINK_DIR": link,
                "EMU63_QUIT_AT_SCRIPT_END": "1", "EMU63_FAKE_CLOCK": CLOCK, "EMU63_MSGBOX_ANSWER": "no"})
    if plugin:
        env.pop("EMU63_NO_PLUGIN", None)
    else:
        env["EMU63_NO_PLUGIN"] = "1"
    command = ["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
               f"--callgrind-out-file={out}", emu63, project, "turbo", "/inpfile=" + script]
    run = subprocess.run(command, capture_output=True, text=True, env=env, cwd=root, timeout=1800)
    if run.returncode != 0 or not os.path.exists(out):
        sys.exit(f"emu63 failed ({run.returncode}):\n{run.stderr}{run.stdout}")
    return read_totals(out)


def read_totals(path):
    """The summary and the inclusive cost of the calls into RunDeviceCycle."""
    names = {}
    total = cycle = 0
    fn = callee = None
    pending = False
    with open(path) as f:
        for line in f:
            if line.startswith("summary:"):
                total = int(line.split()[1])
            elif line.startswith("fn="):
                fn = line[3:].strip()
            elif line.startswith("cfn="):
                m = re.match(r"\((\d+)\)(?: (.*))?$", line[4:].strip())
                if m and m.group(2) is not None:
                    names[m.group(1)] = m.group(2)
                callee = names.get(m.group(1), "") if m else line[4:].strip()
            elif line.startswith("calls="):
                pending = True
            elif pending and line and (line[0].isdigit() or line[0] in "+-*"):
                pending = False
                if callee is not None and callee.startswith("RunDeviceCycle()") and "RunDeviceCycle" not in (fn or ""):
                    cycle += int(line.split()[-1])
    return total, cycle


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--steps", type=int, nargs=2, default=[1000, 3000], metavar=("SHORT", "LONG"))
    parser.add_argument("--plugin", action="store_true", help="load the plant plug-in (default: none)")
    parser.add_argument("--view-io", action="store_true",
                        help="the value dialogs shown (ViewIO=1); default: a fresh configuration")
    args = parser.parse_args()
    emu63 = os.path.join(args.build, "bin", "emu63")
    project = os.path.join(args.build, "host", "resources", "default.sdg")
    for path in (emu63, project):
        if not os.path.exists(path):
            sys.exit(f"{path} not built: cmake --build {args.build} --target emu63")
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is not installed")
    short, long_ = sorted(args.steps)
    if short == long_:
        sys.exit("the two step counts must differ")

    with tempfile.TemporaryDirectory() as tmp:
        emu63 = os.path.abspath(emu63)
        project = os.path.abspath(project)
        t1, c1 = run_once(emu63, project, short, args.plugin, args.view_io, tmp)
        t2, c2 = run_once(emu63, project, long_, args.plugin, args.view_io, tmp)
    steps = long_ - short
    print(f"default project, turbo, {'with' if args.plugin else 'without'} the plug-in, "
          f"{'value dialogs shown' if args.view_io else 'fresh configuration'}")
    print(f"total instructions: {short} steps {t1:,}, {long_} steps {t2:,}")
    print(f"instructions per step: {(t2 - t1) / steps:,.0f}")
    print(f"  device cycle (RunDeviceCycle): {(c2 - c1) / steps:,.0f}")
    print(f"  host: {((t2 - t1) - (c2 - c1)) / steps:,.0f}")


if __name__ == "__main__":
    main()
