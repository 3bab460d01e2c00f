#!/usr/bin/env python3
"""Two builds of morvane-cli side by side: the same jobs, written to
/dev/null, in interleaved runs (the order swapped every round), with the
median wall time and the median CPU time (user and system, all threads,
from wait4) of each.

vs_dd.py tells how a build stands next to the disk; a change to the engine
is judged better by this script, which leaves the disk out, so that what
is left is the engine's own work, and runs the two builds in turns, so
that a drift of the machine touches both alike.

Usage: bench/compare_cli.py BEFORE AFTER [--rounds 7]
"""

import argparse
import os
import statistics
import subprocess
import time

JOBS = {
    "TEXT 4M x 254 alnum": ["text", "--records", "4000000"],
    "TEXT 4M x 254 digits": ["text", "--records", "4000000", "--chars", "digits"],
    "CSV 4M x 32 x 8 alnum": ["csv", "--records", "4000000"],
    "CSV 4M x 32 x 8 letters": ["csv", "--records", "4000000", "--chars", "letters"],
    "TEXT 20M x 17 alnum": ["text", "--records", "20000000", "--length", "17"],
    "CSV 4M x 5 x 13 alnum": ["csv", "--records", "4000000", "--fields", "5",
                              "--field-length", "13"],
}


def run(cli, args):
    start = time.perf_counter()
    child = subprocess.Popen([cli] + args + ["--key", "1,2,3,4", "--quiet", "/dev/null"])
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise SystemExit(f"{cli} {' '.join(args)} failed ({status})")
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--rounds", type=int, default=7)
    options = parser.parse_args()
    builds = [("before", options.before), ("after", options.after)]
    times = {(job, name): ([], []) for job in JOBS for name, _ in builds}
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    for round_ in range(options.rounds):
        for job, args in JOBS.items():
            for name, cli in builds if round_ % 2 == 0 else reversed(builds):
                wall, cpu = run(cli, args)
                times[(job, name)][0].append(wall)
                times[(job, name)][1].append(cpu)
    print(f"{'job':26} {'wall before':>11} {'after':>7} {'change':>7}"
          f"   {'cpu before':>10} {'after':>7} {'change':>7}")
    for job in JOBS:
        wall = [statistics.median(times[(job, n)][0]) for n, _ in builds]
        cpu = [statistics.median(times[(job, n)][1]) for n, _ in builds]
        print(f"{job:26} {wall[0]:11.3f} {wall[1]:7.3f} {100 * (wall[1] / wall[0] - 1):+6.1f}%"
              f"   {cpu[0]:10.3f} {cpu[1]:7.3f} {100 * (cpu[1] / cpu[0] - 1):+6.1f}%")
    print("load average %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
