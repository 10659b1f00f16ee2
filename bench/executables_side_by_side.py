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
    """User and system CPU seconds of one headless run, and the packets it says it read."""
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
    if not found:
        sys.exit(f"{executable} printed no summary: {err.strip()}")
    return usage.ru_utime, usage.ru_stime, int(found.group(1))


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
        # By role, not by path: an executable may be compared with itself.
        executables = {"before": args.before, "after": args.after}
        startup = {}
        for role, executable in executables.items():
            runs = [run_once(executable, empty, args.format) for _ in range(21)]
            startup[role] = (median([r[0] for r in runs]), median([r[1] for r in runs]))

    per_packet = {"before": [], "after": []}
    # The two parts apart: the system's is mostly the kernel handing the store
    # fresh memory, which on a shared virtual machine varies from run to run
    # far more than the program's own work does.
    user_per_packet = {"before": [], "after": []}
    system_per_packet = {"before": [], "after": []}
    overhead = []
    packets = None
    for round_number in range(args.rounds):
        order = ["before", "after"] if round_number % 2 == 0 else ["after", "before"]
        took = {}
        for role in order:
            user, system, read = run_once(executables[role], args.capture, args.format)
            if packets is not None and read != packets:
                sys.exit(f"{executables[role]} read {read} packets, the other {packets}")
            packets = read
            took[role] = (user - startup[role][0], system - startup[role][1])
        for role in executables:
            user_per_packet[role].append(took[role][0] * 1e9 / packets)
            system_per_packet[role].append(took[role][1] * 1e9 / packets)
            took[role] = sum(took[role])
            per_packet[role].append(took[role] * 1e9 / packets)
        overhead.append(100.0 * (took["after"] - took["before"]) / took["before"])

    low, high = median_interval95(overhead)
    print(f"{packets} packets, format {args.format}, {args.rounds} rounds, CPU time of the whole process")
    for role, executable in executables.items():
        print(f"  {role:6}  {median(per_packet[role]):8.1f} ns/packet   "
              f"(start and stop {sum(startup[role]) * 1e3:.1f} ms)  {executable}")
    print(f"  overhead {median(overhead):+.1f} % [{low:+.1f}, {high:+.1f}] (median of the rounds' own, 95 % interval)")
    print(f"  overhead {100 * (median(per_packet['after']) / median(per_packet['before']) - 1):+.1f} % (of the median CPU per packet)")
    print(f"  overhead {100 * (sum(per_packet['after']) / sum(per_packet['before']) - 1):+.1f} % (of the mean CPU per packet)")
    for part, values in (("user", user_per_packet), ("system", system_per_packet)):
        before, after = median(values["before"]), median(values["after"])
        change = f"{100 * (after / before - 1):+.1f} %" if before > 0 else "n/a"
        print(f"  {part:6}  {before:8.1f} → {after:.1f} ns/packet, medians ({change})")


if __name__ == "__main__":
    main()
