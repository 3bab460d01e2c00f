#!/usr/bin/env python3
"""morvane-cli beside dd: how long a job takes next to dd writing as many
zero bytes to the same file system.

A data generator is judged by how fast it fills a disk, and the fairest
yardstick on any machine is the disk's own speed with nothing to compute:
dd copying /dev/zero in 100 MB blocks. The two are run in interleaved pairs
(generator, dd, generator, dd, ...) so that drifts of the machine touch
both alike, and the median of the per-pair ratios is reported. Peak RSS
and the CPU time (user and system, all threads) come from wait4, so they
are the whole process's; on a machine that others are busy on, the CPU
time is the steadier figure, and the load average printed before and
after tells how busy it was. The output file is removed
and the disk synced between runs, outside the timed window, so that no run
pays for the one before it.

Usage: bench/vs_dd.py [--cli build/cli/morvane-cli] [--pairs 9]
                      [--dir DIR] [--jobs default|short|all]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

MODES = ("digits", "letters", "alnum")


def jobs(which):
    # (label, morvane-cli arguments, bytes of the file)
    default = []
    for mode in MODES:
        default.append((f"TEXT 1,000,000 x 254 {mode}",
                        ["text", "--chars", mode], 1_000_000 * 256))
    for mode in MODES:
        default.append((f"CSV 1,000,000 x 32 x 8 {mode}",
                        ["csv", "--chars", mode], 1_000_000 * 289))
    short = []
    for mode in MODES:
        short.append((f"TEXT 16,000,000 x 14 {mode}",
                      ["text", "--records", "16000000", "--length", "14", "--chars", mode],
                      16_000_000 * 16))
    for mode in MODES:
        short.append((f"CSV 4,446,154 x 32 x 1 {mode}",
                      ["csv", "--records", "4446154", "--fields", "32", "--field-length", "1",
                       "--chars", mode],
                      4_446_154 * 65))
    return {"default": default, "short": short, "all": default + short}[which]


def timed(argv):
    """Runs argv to completion; returns (seconds, peak RSS in MB, CPU seconds)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} failed ({proc.returncode}): {err.strip()}")
    return seconds, usage.ru_maxrss / 1024.0, usage.ru_utime + usage.ru_stime


def fresh(path):
    if os.path.exists(path):
        os.unlink(path)
    os.sync()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default="build/cli/morvane-cli")
    parser.add_argument("--pairs", type=int, default=9)
    parser.add_argument("--dir", default=None, help="where the files go (default: a temp dir)")
    parser.add_argument("--jobs", default="default", choices=("default", "short", "all"))
    args = parser.parse_args()

    if not os.access(args.cli, os.X_OK):
        sys.exit(f"no program at {args.cli}; build first (tools/build.sh)")
    directory = args.dir or tempfile.mkdtemp(prefix="morvane-vs-dd-")
    path = os.path.join(directory, "bench.out")

    print("load average %.2f %.2f %.2f" % os.getloadavg())
    print(f"{'job':<34} {'cli s':>7} {'dd s':>7} {'ratio':>6} {'RSS MB':>7} {'cli cpu s':>9}")
    for label, cli_args, size in jobs(args.jobs):
        ratios, cli_times, dd_times, cpu_times, rss = [], [], [], [], 0.0
        cli = [args.cli] + cli_args + ["--key", "1,2,3,4", "--quiet", path]
        dd = ["dd", "if=/dev/zero", f"of={path}", "bs=100M", "iflag=count_bytes",
              f"count={size}", "status=none"]
        for _ in range(args.pairs):
            fresh(path)
            t_cli, r, cpu = timed(cli)
            if os.path.getsize(path) != size:
                sys.exit(f"{label}: the file has {os.path.getsize(path)} bytes, not {size}")
            fresh(path)
            t_dd, _, _ = timed(dd)
            ratios.append(t_cli / t_dd)
            cli_times.append(t_cli)
            dd_times.append(t_dd)
            cpu_times.append(cpu)
            rss = max(rss, r)
        print(f"{label:<34} {statistics.median(cli_times):7.3f} "
              f"{statistics.median(dd_times):7.3f} {statistics.median(ratios):6.2f} {rss:7.1f} "
              f"{statistics.median(cpu_times):9.3f}",
              flush=True)
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    fresh(path)
    if not args.dir:
        os.rmdir(directory)


if __name__ == "__main__":
    main()
