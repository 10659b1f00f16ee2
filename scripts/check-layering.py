#!/usr/bin/env python3
"""Checks that each folder of src/ includes only the folders beneath it.

The layers, lowest first (README, "Development"):
  util                                    system helpers, errors, text
  radius                                  packet model, decoding, dictionaries
  buffer capture filter output session stats transaction auth   the model's services
  config                                  settings files; knows only util
  ui                                      terminal widgets; knows nothing of RADIUS
  metrics                                 health numbers and the /metrics endpoint
  feed                                    the one consumer of the packet queue
  tui                                     the interface: ui plus the model
  app                                     startup and the headless run
Prints one line per forbidden include and exits 1 if there is any.
"""
import pathlib
import re
import sys

MODEL = {"buffer", "capture", "filter", "output", "session", "stats", "transaction", "auth"}
ALLOWED = {
    "util": set(),
    "radius": {"util"},
    **{folder: {"util", "radius"} for folder in MODEL},
    # What the transaction tracker says of a packet is filtered, written and
    # correlated like the packet itself.
    **{folder: {"util", "radius", "transaction"} for folder in ("filter", "output", "session", "stats")},
    # The shared secrets prove what the tracker pairs.
    "auth": {"util", "radius", "transaction"},
    "config": {"util"},
    "metrics": {"util", "radius", "capture", "transaction"},
    "ui": {"util"},
    "feed": {"util", "radius", "metrics"} | MODEL,
    "tui": {"util", "radius", "config", "ui", "feed", "metrics"} | MODEL,
    "app": {"util", "radius", "config", "ui", "tui", "feed", "metrics"} | MODEL,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    problems = []
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        allowed = ALLOWED.get(folder.name)
        if allowed is None:
            problems.append(f"{folder.relative_to(src.parent)}: folder has no place in the layering; add it to {__file__}")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in {".cpp", ".hpp", ".h", ".cc"}:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if target == folder.name or target not in ALLOWED or target in allowed:
                    continue
                problems.append(f"{path.relative_to(src.parent)}:{number}: {folder.name} may not include {target}/")
    for p in problems:
        print(p)
    if problems:
        print(f"layering: {len(problems)} forbidden include(s)", file=sys.stderr)
        return 1
    print("layering: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
