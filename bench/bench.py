#!/usr/bin/env python3
"""The benchmark: for each design size, the time to read and check the design
(tarvexnet-cli --check), the time of the whole run with all switches on, a
bare simdjson DOM parse of the same file (the floor), Python's json.load, and
peak memory; then the time of `tarvexnet-cli diff` over two netlists of each
design against one run. Every figure is the median of several runs of whole processes,
which take turns on one processor; a ratio of two of them is the median of
the ratios of the rounds, in which they ran side by side.

    bench.py BUILD_DIR [--runs N] [--sizes 10000,20000,...]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run_once(argv):
    """Wall time and peak resident memory (MB) of one whole process."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"bench: {' '.join(argv)} exited {code}")
    return elapsed, usage.ru_maxrss / 1024.0


def measure_side_by_side(commands, runs):
    """The wall times and peak memories of each command, round by round. The
    commands take turns, one run each per round, so that a slow spell of a
    shared machine falls on all of them alike rather than on whichever ran
    then."""
    samples = [[] for _ in commands]
    for _ in range(runs):
        for k, argv in enumerate(commands):
            samples[k].append(run_once(argv))
    return samples


def median_time(samples):
    return statistics.median(t for t, _ in samples)


def median_memory(samples):
    return statistics.median(m for _, m in samples)


def median_ratio(over, under):
    """The median of the rounds' ratios of two commands' times: a slow spell
    that lasts a round moves both of its runs, and so its ratio less than the
    two medians taken apart."""
    return statistics.median(a / b for (a, _), (b, _) in zip(over, under))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--sizes", default="10000,20000,40000,80000,160000")
    args = parser.parse_args()
    build = args.build
    # Every process runs on the same processor, the last one allowed: on
    # shared virtual machines the first one also takes the interrupts, and a
    # process that lands there one time and elsewhere the next gives figures
    # that differ by a third.
    cpu = max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})
    print(f"(all processes on processor {cpu}; medians of {args.runs} runs; run/check and check/floor "
          "are medians of the rounds' ratios)")
    work = os.path.join(build, "bench")
    os.makedirs(work, exist_ok=True)
    cli = os.path.join(build, "tarvexnet-cli")
    floor = os.path.join(build, "tarvexnet-dom-floor")
    gen = os.path.join(build, "tarvexnet-gen-design")

    header = ("components", "nets", "pins", "MB", "floor s", "check s", "run s", "run/check",
              "check/floor", "MB/s", "peak MB", "peak/MB", "python s", "python/check")
    print(" ".join(f"{h:>12}" for h in header))
    rows = {}
    for n in [int(s) for s in args.sizes.split(",")]:
        design = os.path.join(work, f"design-{n}.json")
        counts = subprocess.run([gen, str(n), "1", design], check=True, capture_output=True, text=True)
        comps, nets, pins = (int(x) for x in counts.stdout.split())
        size_mb = os.path.getsize(design) / 1e6
        output = os.path.join(work, f"design-{n}.net")
        s_floor, s_check, s_run = measure_side_by_side(
            [[floor, design], [cli, "--check", design], [cli, "-o", output, design]], args.runs)
        (s_py,) = measure_side_by_side(
            [[sys.executable, "-c", "import json,sys; json.load(open(sys.argv[1]))", design]],
            max(1, args.runs // 2))
        t_floor, t_check, t_run, t_py = (median_time(s) for s in (s_floor, s_check, s_run, s_py))
        m_floor, m_check, m_run = (median_memory(s) for s in (s_floor, s_check, s_run))
        rows[n] = t_run
        values = (comps, nets, pins, f"{size_mb:.1f}", f"{t_floor:.3f}", f"{t_check:.3f}", f"{t_run:.3f}",
                  f"{median_ratio(s_run, s_check):.2f}", f"{median_ratio(s_check, s_floor):.2f}",
                  f"{size_mb / t_check:.0f}",
                  f"{m_run:.0f}", f"{m_run / size_mb:.2f}", f"{t_py:.3f}", f"{t_py / t_check:.1f}")
        print(" ".join(f"{v:>12}" for v in values), flush=True)
        print(f"{'':>12} (floor peak {m_floor:.0f} MB = {m_floor / size_mb:.2f} x design; "
              f"check peak {m_check:.0f} MB)", flush=True)
    if 80000 in rows and 160000 in rows:
        print(f"doubling from 80000 to 160000 components: {rows[160000] / rows[80000]:.2f} x the time")
    measure_diff(cli, work, [int(s) for s in args.sizes.split(",")], args.runs)


def measure_diff(cli, work, sizes, runs):
    """Reading netlists back: `diff` of two netlists of one design, written
    sorted and unsorted (so that every net is matched by its pins, and the
    report is "no change"), against one run that writes one of them."""
    print()
    header = ("components", "netlists MB", "run s", "diff s", "diff/run", "MB/s read")
    print(" ".join(f"{h:>12}" for h in header))
    for n in sizes:
        design = os.path.join(work, f"design-{n}.json")
        output = os.path.join(work, f"design-{n}.net")
        unsorted = os.path.join(work, f"design-{n}-unsorted.net")
        subprocess.run([cli, "--no-sort", "-o", unsorted, design], check=True, capture_output=True)
        s_run, s_diff = measure_side_by_side([[cli, "-o", output, design], [cli, "diff", output, unsorted]], runs)
        size_mb = (os.path.getsize(output) + os.path.getsize(unsorted)) / 1e6
        t_run, t_diff = median_time(s_run), median_time(s_diff)
        values = (n, f"{size_mb:.1f}", f"{t_run:.3f}", f"{t_diff:.3f}", f"{median_ratio(s_diff, s_run):.2f}",
                  f"{size_mb / t_diff:.0f}")
        print(" ".join(f"{v:>12}" for v in values), flush=True)


if __name__ == "__main__":
    main()
