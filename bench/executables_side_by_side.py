#!/usr/bin/env python3
"""Two vexlon executables read the same capture file headless, side by side.

Each round runs both, in alternating order, as a user runs them
(`vexlon --read <file> --headless --format <format>`, the output to
/dev/null, no configuration file), and takes the CPU time each process used,
user and system, from the kernel's own account of it. The medians over the
rounds are reported per packet, with the overhead of the second executable
over the first three ways: the median of the rounds' own overheads, with where
it lies 19 times in 20; the ratio of the median CPU per packet; and the ratio
of the mean. What starting and stopping takes (the dictionaries loaded, the run's
summary) is measured apart, on a capture of no packets, and taken off each
run: the figures are per packet read. The machine may be shared: CPU time moves less than wall time with the
load, and alternating keeps drifts out of the ratio.

For what a build costs against an earlier one, e.g. pairing against the
headless path before it existed:

  bench/executables_side_by_side.py <before> <after> <capture> \\
      [--format text] [--rounds 101]

The capture of the pairing benchmarks is written by
`<build>/bench/pairing_capture_driver <file>`.
"""

import argparse
import math
import os
import re
import subprocess
import struct
import sys
import tempfile


def run_once(executable, capture, output_format):
    """CPU seconds of one headless run, and the packets it says it read."""
    env = dict(os.environ, HOME="/nonexistent")
    env.pop("XDG_CONFIG_HOME", None)
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(
            [executable, "--read", capture, "--headless", "--format", output_format],
            stdout=null,
            stderr=subprocess.PIPE,
            env=env,
        )
        err = proc.stderr.read().decode(errors="replace")
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{executable} ended with status {proc.returncode}: {err.strip()}")
    found = re.search(r"Captured: (\d+) packets", err)
    if not found and "Captured" not in err:
        return usage.ru_utime + usage.ru_stime, 0
    if not found:
        sys.exit(f"{executable} printed no summary: {err.strip()}")
    return usage.ru_utime + usage.ru_stime, int(found.group(1))


def empty_capture(path):
    """A classic pcap of Ethernet frames holding none."""
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def median_interval95(values):
    """Order statistics that hold the population's median 19 times in 20."""
    v = sorted(values)
    n = len(v)
    half_width = 0.98 * math.sqrt(n)
    low = max(0, math.floor(n / 2 - half_width))
    high = min(n - 1, math.ceil(n / 2 + half_width))
    return v[low], v[high]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("capture")
    parser.add_argument("--format", default="text")
    parser.add_argument("--rounds", type=int, default=101)
    args = parser.parse_args()

    with open(args.capture, "rb") as f:  # into the page cache, so both start alike
        while f.read(1 << 20):
            pass
    with tempfile.TemporaryDirectory() as work:
        empty = os.path.join(work, "empty.pcap")
        empty_capture(empty)
        startup = {}
        for executable in (args.before, args.after):
            startup[executable] = median([run_once(executable, empty, args.format)[0] for _ in range(21)])

    before_ns, after_ns, overhead = [], [], []
    packets = None
    for round_number in range(args.rounds):
        order = [args.before, args.after] if round_number % 2 == 0 else [args.after, args.before]
        took = {}
        for executable in order:
            seconds, read = run_once(executable, args.capture, args.format)
            if packets is not None and read != packets:
                sys.exit(f"{executable} read {read} packets, the other {packets}")
            packets = read
            took[executable] = seconds - startup[executable]
        before_ns.append(took[args.before] * 1e9 / packets)
        after_ns.append(took[args.after] * 1e9 / packets)
        overhead.append(100.0 * (took[args.after] - took[args.before]) / took[args.before])

    low, high = median_interval95(overhead)
    print(f"{packets} packets, format {args.format}, {args.rounds} rounds, CPU time of the whole process")
    for name, executable, per_packet in (("before", args.before, before_ns), ("after", args.after, after_ns)):
        print(f"  {name:6}  {median(per_packet):8.1f} ns/packet   (start and stop {startup[executable] * 1e3:.1f} ms)  {executable}")
    print(f"  overhead {median(overhead):+.1f} % [{low:+.1f}, {high:+.1f}] (median of the rounds' own, 95 % interval)")
    print(f"  overhead {100 * (median(after_ns) / median(before_ns) - 1):+.1f} % (of the median CPU per packet)")
    print(f"  overhead {100 * (sum(after_ns) / sum(before_ns) - 1):+.1f} % (of the mean CPU per packet)")


if __name__ == "__main__":
    main()
