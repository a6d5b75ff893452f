#!/usr/bin/env python3
"""The benchmark: for each design size, the time to read and check the design
(tarvexnet-read-design, the library's reader alone), the time of the whole run with all switches on, a
bare simdjson DOM parse of the same file (the floor), Python's json.load, and
peak memory; then the time of `tarvexnet-cli diff` over two netlists of each
design against one run; then the KiCad readers on real netlists scaled up and
on pathological files, beside JSON (kicad_inputs.py writes them). Every figure
is the median of several runs of whole processes, which take turns on one
processor; a ratio of two of them is the median of the ratios of the rounds,
in which they ran side by side.

Then two JSON shapes whose cost once grew faster than the file: one
component with a million properties, and 10 MB of empty components. Last,
--rules over up to 100 000 nets and 10 000 net classes.

    bench.py BUILD_DIR [--runs N] [--sizes 10000,20000,...] [--kicad-only]
             [--shapes-only [--reader-before PATH]] [--classes-only]

--reader-before PATH reads the JSON shapes with a second reader too (an
older tarvexnet-read-design), in the same rounds, for before and after.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time


# Each measured process is started by a small Python process of its own:
# the peak memory the system reports for a process is never below that of
# the process it was forked from, and this one grows as it makes designs.
_SPAWN = (
    "import os, sys, time\n"
    "out, argv = int(sys.argv[1]), sys.argv[2:]\n"
    "start = time.perf_counter()\n"
    "pid = os.fork()\n"
    "if pid == 0:\n"
    "    os.execv(argv[0], argv)\n"
    "_, status, usage = os.wait4(pid, 0)\n"
    "elapsed = time.perf_counter() - start\n"
    "os.write(out, f'{elapsed} {usage.ru_maxrss} {os.waitstatus_to_exitcode(status)}'.encode())\n")


def run_once(argv, allowed=(0,)):
    """Wall time and peak resident memory (MB) of one whole process, which
    must exit with one of the `allowed` statuses."""
    read_end, write_end = os.pipe()
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen([sys.executable, "-c", _SPAWN, str(write_end)] + list(argv), stdout=null,
                                stderr=null, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        report = pipe.read().decode().split()
    proc.wait()
    if len(report) != 3:
        sys.exit(f"bench: {' '.join(argv)} could not be started")
    elapsed, peak_kb, code = float(report[0]), int(report[1]), int(report[2])
    if code not in allowed:
        sys.exit(f"bench: {' '.join(argv)} exited {code}")
    return elapsed, peak_kb / 1024.0


def measure_side_by_side(commands, runs, allowed=(0,)):
    """The wall times and peak memories of each command, round by round. The
    commands take turns, one run each per round, so that a slow spell of a
    shared machine falls on all of them alike rather than on whichever ran
    then."""
    samples = [[] for _ in commands]
    for _ in range(runs):
        for k, argv in enumerate(commands):
            samples[k].append(run_once(argv, allowed))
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
    parser.add_argument("--kicad-only", action="store_true", help="only the KiCad readers")
    parser.add_argument("--shapes-only", action="store_true", help="only the JSON shapes")
    parser.add_argument("--reader-before", help="an older reader for the JSON shapes, run beside")
    parser.add_argument("--classes-only", action="store_true", help="only the class matching of --rules")
    args = parser.parse_args()
    build = args.build
    # Every process runs on the same processor, the last one allowed: on
    # shared virtual machines the first one also takes the interrupts, and a
    # process that lands there one time and elsewhere the next gives figures
    # that differ by a third.
    cpu = max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})
    print(f"(all processes on processor {cpu}; medians of {args.runs} runs; run/read and read/floor "
          "are medians of the rounds' ratios)")
    work = os.path.join(build, "bench")
    os.makedirs(work, exist_ok=True)
    cli = os.path.join(build, "tarvexnet-cli")
    floor = os.path.join(build, "tarvexnet-dom-floor")
    reader = os.path.join(build, "tarvexnet-read-design")
    gen = os.path.join(build, "tarvexnet-gen-design")

    if args.kicad_only:
        measure_kicad(reader, gen, work, args.runs)
        return
    if args.shapes_only:
        measure_json_shapes(reader, args.reader_before, work, args.runs)
        return
    if args.classes_only:
        measure_class_matching(cli, work, args.runs)
        return
    header = ("components", "nets", "pins", "MB", "floor s", "read s", "run s", "run/read",
              "read/floor", "MB/s", "peak MB", "peak/MB", "python s", "python/read")
    print(" ".join(f"{h:>12}" for h in header))
    rows = {}
    for n in [int(s) for s in args.sizes.split(",")]:
        design = os.path.join(work, f"design-{n}.json")
        counts = subprocess.run([gen, str(n), "1", design], check=True, capture_output=True, text=True)
        comps, nets, pins = (int(x) for x in counts.stdout.split())
        size_mb = os.path.getsize(design) / 1e6
        output = os.path.join(work, f"design-{n}.net")
        s_floor, s_check, s_run = measure_side_by_side(
            [[floor, design], [reader, design], [cli, "-o", output, design]], args.runs)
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
              f"read peak {m_check:.0f} MB)", flush=True)
    if 80000 in rows and 160000 in rows:
        print(f"doubling from 80000 to 160000 components: {rows[160000] / rows[80000]:.2f} x the time")
    measure_diff(cli, work, [int(s) for s in args.sizes.split(",")], args.runs)
    measure_diff_shapes(cli, work, args.runs)
    measure_kicad(reader, gen, work, args.runs)
    measure_json_shapes(reader, args.reader_before, work, args.runs)
    measure_class_matching(cli, work, args.runs)


def measure_json_shapes(reader, before, work, runs):
    """Reading JSON designs of two shapes: one component with 1 000 000
    properties, whose names are checked for repeats, and 10 MB of empty
    components ("{}," each), where the records outweigh the file. With
    `before`, an older reader reads each file in the same rounds."""
    print()
    # Written by a process of its own, whose memory the readers do not inherit.
    make = ("import json, os, sys; sys.path.insert(0, sys.argv[1]); import kicad_inputs; work = sys.argv[2]\n"
            "properties = kicad_inputs.many_fields(1000000, work)[2]\n"
            "empty = os.path.join(work, 'empty-components-10mb.json')\n"
            "with open(empty, 'w') as f: f.write('{\"components\": [' + ','.join(['{}'] * 3333326) + ']}\\n')\n"
            "print(json.dumps([properties, empty]))")
    made = subprocess.run([sys.executable, "-c", make, os.path.dirname(os.path.abspath(__file__)), work],
                          check=True, capture_output=True, text=True)
    properties, empty = json.loads(made.stdout)
    readers = [("", reader)] + ([(" (before)", before)] if before else [])
    header = ("MB", "read s", "MB/s", "peak MB", "peak/MB")
    print(f"{'JSON shape':<50}" + " ".join(f"{h:>9}" for h in header))
    for name, path in (("1 000 000 properties on one component", properties),
                       ("10 MB of empty components", empty)):
        samples = measure_side_by_side([[r, path] for _, r in readers], runs)
        size = os.path.getsize(path) / 1e6
        for (label, _), sample in zip(readers, samples):
            t, m = median_time(sample), median_memory(sample)
            values = (f"{size:.1f}", f"{t:.3f}", f"{size / t:.0f}", f"{m:.0f}", f"{m / size:.2f}")
            print(f"{name + label:<50}" + " ".join(f"{v:>9}" for v in values), flush=True)


def shaped_design(shape, nets, variant):
    """A design of `nets` nets in a shape that once made `diff` slow: all of
    one name, all through one pin, or all of one name on one pin alone. The
    two variants of the first two differ in every net's own pin."""
    made = []
    for i in range(nets):
        own = {"reference": f"R{i + 1}", "number": variant}
        shared = {"reference": "R0", "number": "1"}
        if shape == "one name":
            made.append({"name": "A", "kind": "L", "number": i + 1, "pins": [own]})
        elif shape == "one pin":
            made.append({"name": f"N{variant}_{i}", "kind": "L", "number": i + 1, "pins": [shared, own]})
        else:
            made.append({"name": "A", "kind": "L", "number": i + 1, "pins": [shared]})
    return {"nets": made}


def measure_diff_shapes(cli, work, runs):
    """`diff` on netlists whose nets share one name or one pin: the time per
    net stays flat as the nets double."""
    print()
    header = ("shape", "nets", "diff s", "us per net")
    print(" ".join(f"{h:>12}" for h in header))
    for shape in ("one name", "one pin", "one pin+name"):
        for nets in (20000, 40000, 80000):
            files = []
            for variant in ("1", "2"):
                design = os.path.join(work, f"shape-{shape.replace(' ', '-')}-{nets}-{variant}.json")
                netlist = design[:-5] + ".tnl"
                with open(design, "w") as f:
                    json.dump(shaped_design(shape, nets, variant), f)
                subprocess.run([cli, "-o", netlist, design], check=False, capture_output=True)
                files.append(netlist)
            # The variants differ in every net's own pin, and diff exits 1;
            # nets of one name on one pin are compared with themselves.
            if shape == "one pin+name":
                (samples,) = measure_side_by_side([[cli, "diff", files[0], files[0]]], runs)
            else:
                (samples,) = measure_side_by_side([[cli, "diff", files[0], files[1]]], runs, allowed=(1,))
            t = median_time(samples)
            values = (shape, nets, f"{t:.3f}", f"{t / nets * 1e6:.1f}")
            print(" ".join(f"{v:>12}" for v in values), flush=True)
    # A file of nothing but blank lines is refused at its end; what it costs
    # on the way is the file's own bytes.
    blank = os.path.join(work, "blank-lines.tnl")
    # Written a piece at a time: a child's peak memory as the system reports
    # it is never below this process's own at the fork, so this process
    # never holds a large file whole.
    with open(blank, "wb") as f:
        piece = b"\r\n" * 500_000
        for _ in range(100):
            f.write(piece)
    size_mb = os.path.getsize(blank) / 1e6
    (samples,) = measure_side_by_side([[cli, "diff", blank, blank]], runs, allowed=(2,))
    print(f"100 MB of blank lines: refused in {median_time(samples):.3f} s, peak "
          f"{median_memory(samples) / size_mb:.2f} x the file", flush=True)


def measure_diff(cli, work, sizes, runs):
    """Reading netlists back: `diff` of two netlists of one design, written
    sorted and unsorted (so that every net is matched by its pins, and the
    report is "no change"), against one run that writes one of them; then
    `diff` of the netlists of two different designs of the same size, where
    every net and pin differs. Peak memory is over the two netlists' bytes."""
    print()
    header = ("components", "netlists MB", "run s", "diff s", "diff/run", "MB/s read", "peak MB", "peak/MB",
              "other s", "other peak", "other/MB")
    print(" ".join(f"{h:>12}" for h in header))
    for n in sizes:
        design = os.path.join(work, f"design-{n}.json")
        output = os.path.join(work, f"design-{n}.net")
        unsorted = os.path.join(work, f"design-{n}-unsorted.net")
        other_design = os.path.join(work, f"design-{n}-other.json")
        other = os.path.join(work, f"design-{n}-other.net")
        subprocess.run([cli, "--no-sort", "-o", unsorted, design], check=True, capture_output=True)
        subprocess.run([os.path.join(os.path.dirname(cli), "tarvexnet-gen-design"), str(n), "2", other_design],
                       check=True, capture_output=True)
        subprocess.run([cli, "-o", other, other_design], check=True, capture_output=True)
        s_run, s_diff = measure_side_by_side([[cli, "-o", output, design], [cli, "diff", output, unsorted]], runs)
        (s_other,) = measure_side_by_side([[cli, "diff", output, other]], max(1, runs // 2), allowed=(1,))
        size_mb = (os.path.getsize(output) + os.path.getsize(unsorted)) / 1e6
        other_mb = (os.path.getsize(output) + os.path.getsize(other)) / 1e6
        t_run, t_diff, t_other = median_time(s_run), median_time(s_diff), median_time(s_other)
        m_diff, m_other = median_memory(s_diff), median_memory(s_other)
        values = (n, f"{size_mb:.1f}", f"{t_run:.3f}", f"{t_diff:.3f}", f"{median_ratio(s_diff, s_run):.2f}",
                  f"{size_mb / t_diff:.0f}", f"{m_diff:.0f}", f"{m_diff / size_mb:.2f}", f"{t_other:.3f}",
                  f"{m_other:.0f}", f"{m_other / other_mb:.2f}")
        print(" ".join(f"{v:>12}" for v in values), flush=True)


SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "kicad")


def measure_kicad(reader, gen, work, runs):
    """Reading KiCad netlists beside JSON, in the same rounds: real
    netlists scaled up against the 80 000-component benchmark design, and
    pathological files against the same design in JSON where there is one
    (else against the benchmark design). "x JSON" is the median of the
    rounds' ratios of MB/s read."""
    print()
    reference = os.path.join(work, "design-80000.json")
    if not os.path.exists(reference):
        subprocess.run([gen, "80000", "1", reference], check=True, capture_output=True)
    made = subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "kicad_inputs.py"),
                           SAMPLES, work], check=True, capture_output=True, text=True)
    files = json.loads(made.stdout)
    control, bulliso, atoms = files["control"], files["bulliso"], files["atoms"]
    fields = files["fields.net"], files["fields.xml"], files["fields.json"]
    fields10 = files["fields10.net"], files["fields10.xml"], files["fields10.json"]
    nets = files["nets.net"], files["nets.xml"], files["nets.json"]
    groups = [
        ("JSON, 80 000 components (benchmark)", reference,
         [("KiCad 8 s-expression, control board x 100", control), ("KiCad 7 XML, BullIso x 200", bulliso),
          ("s-expression, 40 MB of bare atoms", atoms)]),
        ("JSON, 100 000 properties on one component", fields[2],
         [("s-expression, 100 000 fields on one component", fields[0]),
          ("XML, 100 000 fields on one component", fields[1])]),
        ("JSON, 1 000 000 properties on one component", fields10[2],
         [("s-expression, 1 000 000 fields on one component", fields10[0]),
          ("XML, 1 000 000 fields on one component", fields10[1])]),
        ("JSON, 1 000 000 nets of one name", nets[2],
         [("s-expression, 1 000 000 nets of one name", nets[0]), ("XML, 1 000 000 nets of one name", nets[1])]),
        ("JSON, 80 000 components (benchmark)", reference,
         [("s-expression, 10 MB of (comp)", files["tiny.net"]), ("XML, 10 MB of <comp/>", files["tiny.xml"])]),
    ]
    header = ("MB", "read s", "MB/s", "x JSON", "peak MB", "peak/MB")
    print(f"{'design':<50}" + " ".join(f"{h:>9}" for h in header))
    for json_name, json_file, rows in groups:
        files = [json_file] + [f for _, f in rows]
        samples = measure_side_by_side([[reader, f] for f in files], runs)
        sizes = [os.path.getsize(f) / 1e6 for f in files]
        for k, (name, _) in enumerate([(json_name, json_file)] + rows):
            t, m = median_time(samples[k]), median_memory(samples[k])
            speed = statistics.median((sizes[k] / a) / (sizes[0] / b) for (a, _), (b, _) in zip(samples[k], samples[0]))
            values = (f"{sizes[k]:.1f}", f"{t:.3f}", f"{sizes[k] / t:.0f}", f"{speed:.2f}", f"{m:.0f}",
                      f"{m / sizes[k]:.2f}")
            print(f"{name:<50}" + " ".join(f"{v:>9}" for v in values), flush=True)


def class_matching_files(work, nets, classes, pattern):
    """A JSON design of `nets` nets N0, N1, ... (no pins) and a KiCad 9
    project of `classes` classes C0, C1, ..., class i matched by
    pattern(i); both written once."""
    design = os.path.join(work, f"classes-nets-{nets}.json")
    if not os.path.exists(design):
        with open(design, "w") as out:
            json.dump({"nets": [{"name": f"N{i}"} for i in range(nets)]}, out)
    kind = pattern("#")
    project = os.path.join(work, f"classes-{classes}-{kind.replace('*', 'star').replace('#', 'i')}.kicad_pro")
    with open(project, "w") as out:
        json.dump({"meta": {"version": 4}, "net_settings": {
            "classes": [{"name": f"C{i}", "clearance": 0.1 + i % 7 / 100, "priority": i % 13}
                        for i in range(classes)],
            "netclass_patterns": [{"netclass": f"C{i}", "pattern": pattern(i)} for i in range(classes)]}}, out)
    return design, project


def measure_class_matching(cli, work, runs):
    """A whole run with --rules over many nets and many classes, each class
    with one name pattern (KiCad 9: every class that matches, by priority):
    the time grows with nets times classes at most, and where patterns are
    plain names or start with plain characters, with the nets alone."""
    print()
    cases = [
        ("10 000 nets, 250 classes, every one matches (*)", 10000, 250, lambda i: "*"),
        ("10 000 nets, 500 classes, every one matches (*)", 10000, 500, lambda i: "*"),
        ("10 000 nets, 1000 classes, every one matches (*)", 10000, 1000, lambda i: "*"),
        ("100 000 nets, 10 000 classes, plain names, none match", 100000, 10000, lambda i: f"X{i}"),
        ("100 000 nets, 10 000 classes, plain names, a net each", 100000, 10000, lambda i: f"N{i * 10}"),
        ("100 000 nets, 10 000 classes, X<i>_* (none match)", 100000, 10000, lambda i: f"X{i}_*"),
        ("100 000 nets, 10 000 classes, N<i>* (1 to 11 111 nets each)", 100000, 10000, lambda i: f"N{i}*"),
        ("100 000 nets, 10 000 classes, every one matches (*)", 100000, 10000, lambda i: "*"),
    ]
    print(f"{'class matching (--rules, a whole run)':<62}{'run s':>9}{'peak MB':>9}")
    for name, nets, classes, pattern in cases:
        design, project = class_matching_files(work, nets, classes, pattern)
        output = os.path.join(work, "classes.net")
        # The slowest rows are measured fewer times.
        rounds = runs if nets * classes <= 10 ** 8 else max(1, min(runs, 3))
        (samples,) = measure_side_by_side([[cli, "-o", output, design, "--rules", project]], rounds)
        print(f"{name:<62}{median_time(samples):>9.3f}{median_memory(samples):>9.0f}", flush=True)


if __name__ == "__main__":
    main()
