#!/usr/bin/env python3
"""morvane-cli against what the machine allows: each job next to the
two-core (or N-core) limit measured on the same machine in the same round.

A run to a file has two kinds of work: making the bytes (on every core)
and the kernel's copy of them into the page cache (on the one writing
thread). With both overlapped, N cores cannot do better than

    limit = max(copy wall, (making CPU + copy CPU) / N)

so each round times, one after another:

  - the job into a fresh file (the run itself: wall, CPU, peak RSS);
  - the same job into /dev/null (the making alone, with its CPU time);
  - as many bytes written from a hot 1 MiB buffer into a fresh file (the
    copy alone, with its CPU time; a forked child of this script);

and the median over the rounds of run wall / limit is printed with the
medians of the parts and the peak RSS. A ratio to dd is no stable yardstick
across machine kinds (dd's speed differs threefold between them); the limit
measured beside the run is. With two builds (before and after a change)
both are run in every round, in turns, so that one run of the script gives
both columns under the same drifts of the machine.

--big adds a 4 GB TEXT file (16,000,000 records of 254) in interleaved
pairs with dd writing 4 GB of zeros (bs=100M) to the same file system,
with its ratio to dd and to the limit. --scaling runs the default TEXT and
CSV jobs (with --big also the 4 GB TEXT job) into /dev/null with
--threads 1 to N (builds that have it) and prints how the making scales
with the cores; then, for 1, 2, 4, 8, 16, 32
and 64 making threads, the CPU time of making the TEXT and CSV digits jobs
into /dev/null with 1 % progress steps (--progress) and without (--quiet),
as a ratio to 1 thread: the work N cores would have to do, whatever cores
this machine has (with --big also for a 4 GB TEXT job and a CSV job of the
same size). A build that refuses more threads than cores shows "-" there.

The output file is removed and the disk synced between runs, outside the
timed windows. The load average is printed before and after: take the
figures on an idle machine.

Usage: bench/vs_limit.py CLI [CLI2] [--rounds 7] [--jobs default|short|all]
                         [--cores N] [--dir DIR] [--big] [--scaling]
e.g.   bench/vs_limit.py /work/baseline/morvane-cli build/cli/morvane-cli --jobs all --big
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The jobs, the timing of a child (wall seconds, peak RSS in MB, CPU
# seconds) and the fresh file between runs are vs_dd.py's (imported
# without leaving a bytecode cache in the tree).
sys.dont_write_bytecode = True
from vs_dd import fresh, jobs, timed  # noqa: E402

MIB = 1 << 20

BIG = ("TEXT 16,000,000 x 254 (4 GB)", ["text", "--records", "16000000"], 16_000_000 * 256)


def usable_cores():
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def copy_alone(path, size, buffer):
    """size bytes from a hot buffer into a new file (no truncate: on ext4 that
    would make the close write back), in a forked child: (seconds, CPU
    seconds) of the child, its close included."""
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            view = memoryview(buffer)
            left = size
            while left > 0:
                left -= os.write(fd, view[:min(left, len(buffer))])
            os.close(fd)
            os._exit(0)
        except BaseException:
            os._exit(1)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"the copy of {size} bytes into {path} failed")
    return seconds, usage.ru_utime + usage.ru_stime


def has_threads(cli):
    help_text = subprocess.run([cli, "text", "--help"], capture_output=True, text=True).stdout
    return "--threads" in help_text


class Figures:
    """The per-round figures of one job and one build."""

    def __init__(self):
        self.run, self.run_cpu, self.null, self.null_cpu = [], [], [], []
        self.copy, self.copy_cpu, self.limit, self.ratio = [], [], [], []
        self.dd, self.vs_dd = [], []
        self.rss = 0.0


def measure(label, cli_args, size, builds, rounds, cores, path, buffer, with_dd):
    figures = {name: Figures() for name, _ in builds}
    for round_ in range(rounds):
        order = builds if round_ % 2 == 0 else list(reversed(builds))
        for name, cli in order:
            f = figures[name]
            argv = [cli] + cli_args + ["--key", "1,2,3,4", "--quiet"]
            fresh(path)
            wall, rss, cpu = timed(argv + [path])
            if os.path.getsize(path) != size:
                sys.exit(f"{label}: {name} wrote {os.path.getsize(path)} bytes, not {size}")
            f.run.append(wall)
            f.run_cpu.append(cpu)
            f.rss = max(f.rss, rss)
            null, _, null_cpu = timed(argv + ["/dev/null"])
            f.null.append(null)
            f.null_cpu.append(null_cpu)
            fresh(path)
            copy, copy_cpu = copy_alone(path, size, buffer)
            f.copy.append(copy)
            f.copy_cpu.append(copy_cpu)
            limit = max(copy, (null_cpu + copy_cpu) / cores)
            f.limit.append(limit)
            f.ratio.append(wall / limit)
            if with_dd:
                fresh(path)
                dd, _, _ = timed(["dd", "if=/dev/zero", f"of={path}", "bs=100M",
                                  "iflag=count_bytes", f"count={size}", "status=none"])
                f.dd.append(dd)
                f.vs_dd.append(wall / dd)
    fresh(path)
    return figures


def print_figures(label, figures, builds, with_dd):
    med = statistics.median
    for name, _ in builds:
        f = figures[name]
        line = (f"{label:<30} {name:<7} {med(f.run):7.3f} {med(f.run_cpu):7.3f} "
                f"{med(f.null):7.3f} {med(f.null_cpu):7.3f} {med(f.copy):7.3f} "
                f"{med(f.copy_cpu):7.3f} {med(f.limit):7.3f} {med(f.ratio):6.2f} {f.rss:7.1f}")
        if with_dd:
            line += f" {med(f.dd):7.3f} {med(f.vs_dd):6.2f}"
        print(line, flush=True)


def scaling(builds, cores, rounds, big):
    print()
    print(f"making alone (into /dev/null) on 1 to {cores} threads: median wall, CPU, speed-up")
    print(f"{'job':<30} {'build':<7} {'threads':>7} {'wall s':>7} {'cpu s':>7} {'x':>5}")
    chosen = [(label, args) for label, args, _ in jobs("default")[::3]]
    if big:
        chosen.append(("TEXT 16,000,000 x 254 digits", BIG[1] + ["--chars", "digits"]))
    for label, args in chosen:
        for name, cli in builds:
            if not has_threads(cli):
                print(f"{label:<30} {name:<7} (no --threads)")
                continue
            walls = {}
            for threads in range(1, cores + 1):
                w, c = [], []
                for _ in range(rounds):
                    wall, _, cpu = timed([cli] + args + ["--key", "1,2,3,4", "--quiet",
                                                         "--threads", str(threads), "/dev/null"])
                    w.append(wall)
                    c.append(cpu)
                walls[threads] = statistics.median(w)
                print(f"{label:<30} {name:<7} {threads:7d} {walls[threads]:7.3f} "
                      f"{statistics.median(c):7.3f} {walls[1] / walls[threads]:5.2f}", flush=True)


SCALING_THREADS = (1, 2, 4, 8, 16, 32, 64)
CSV_BIG_RECORDS = 16_000_000 * 256 // 289  # 32 fields of 8: as many bytes as BIG, near enough


def scaling_jobs(big):
    chosen = [(label, args) for label, args, _ in jobs("default") if "digits" in label]
    if big:
        chosen.append(("TEXT 16,000,000 x 254 digits", BIG[1] + ["--chars", "digits"]))
        chosen.append((f"CSV {CSV_BIG_RECORDS:,} x 32 x 8 digits",
                       ["csv", "--records", str(CSV_BIG_RECORDS), "--chars", "digits"]))
    return chosen


def accepts_threads(cli, threads):
    probe = subprocess.run([cli, "text", "--records", "1", "--key", "1,2,3,4", "--quiet",
                            "--threads", str(threads), "/dev/null"], capture_output=True)
    return probe.returncode == 0


def cpu_scaling(builds, rounds, big):
    print()
    print("CPU of making into /dev/null on N threads against 1 thread (medians of "
          f"{rounds}; the work N cores would do, however many this machine has)")
    print(f"{'job':<34} {'steps':<6} {'build':<7} {'1: cpu s':>8} " +
          " ".join(f"{n:>6}" for n in SCALING_THREADS[1:]))
    for label, args in scaling_jobs(big):
        for steps, flag in (("1 %", "--progress"), ("none", "--quiet")):
            for name, cli in builds:
                if not has_threads(cli):
                    print(f"{label:<34} {steps:<6} {name:<7} (no --threads)")
                    continue
                cpu = {}
                for threads in SCALING_THREADS:
                    if not accepts_threads(cli, threads):
                        continue
                    c = []
                    for _ in range(rounds):
                        _, _, used = timed([cli] + args + ["--key", "1,2,3,4", flag,
                                                           "--threads", str(threads),
                                                           "/dev/null"])
                        c.append(used)
                    cpu[threads] = statistics.median(c)
                ratios = " ".join(f"{cpu[n] / cpu[1]:6.2f}" if n in cpu else f"{'-':>6}"
                                  for n in SCALING_THREADS[1:])
                print(f"{label:<34} {steps:<6} {name:<7} {cpu[1]:8.3f} {ratios}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("clis", nargs="+", metavar="CLI",
                        help="morvane-cli to measure; two: before and after, side by side")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--jobs", default="default", choices=("default", "short", "all", "none"))
    parser.add_argument("--cores", type=int, default=usable_cores(),
                        help="cores of the limit (default: those this process may use)")
    parser.add_argument("--dir", default=None, help="where the files go (default: a temp dir)")
    parser.add_argument("--big", action="store_true", help="add the 4 GB file beside dd")
    parser.add_argument("--big-rounds", type=int, default=5)
    parser.add_argument("--scaling", action="store_true",
                        help="the making alone on 1 to --cores threads, and its CPU on 1 to 64")
    args = parser.parse_args()

    if len(args.clis) > 2:
        sys.exit("give one build, or two: before and after")
    names = ["before", "after"] if len(args.clis) == 2 else ["cli"]
    builds = list(zip(names, args.clis))
    for _, cli in builds:
        if not os.access(cli, os.X_OK):
            sys.exit(f"no program at {cli}; build first (tools/build.sh)")
    directory = args.dir or tempfile.mkdtemp(prefix="morvane-vs-limit-")
    path = os.path.join(directory, "bench.out")
    buffer = os.urandom(MIB)

    try:
        measure_all(args, builds, path, buffer)
    finally:
        # Nothing left behind, also when a run failed.
        fresh(path)
        if not args.dir:
            os.rmdir(directory)


def measure_all(args, builds, path, buffer):
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    print(f"cores {args.cores}; limit = max(copy wall, (making CPU + copy CPU) / {args.cores}); "
          f"medians of {args.rounds} rounds")
    for _, cli in builds:
        print(f"  {cli}")
    header = (f"{'job':<30} {'build':<7} {'run s':>7} {'cpu s':>7} {'null s':>7} {'cpu s':>7} "
              f"{'copy s':>7} {'cpu s':>7} {'limit':>7} {'ratio':>6} {'RSS MB':>7}")
    if args.jobs != "none":
        print(header)
        for label, cli_args, size in jobs(args.jobs):
            figures = measure(label, cli_args, size, builds, args.rounds, args.cores, path,
                              buffer, False)
            print_figures(label, figures, builds, False)
    if args.big:
        print()
        print(header + f" {'dd s':>7} {'vs dd':>6}")
        label, cli_args, size = BIG
        figures = measure(label, cli_args, size, builds, args.big_rounds, args.cores, path,
                          buffer, True)
        print_figures(label, figures, builds, True)
    if args.scaling:
        scaling(builds, args.cores, args.rounds, args.big)
        cpu_scaling(builds, args.rounds, args.big)
    print("load average %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
