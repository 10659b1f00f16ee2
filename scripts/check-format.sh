#!/usr/bin/env bash
# Checks that every tracked C++ file is as clang-format-16 would write it
# (.clang-format), two files at a time. Prints the files that are not and
# exits 1 if there is any; with --fix, formats those files in place instead.
# Tables laid out by hand sit between "// clang-format off" and "on".
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
if [[ "${1:-}" == "--fix" ]]; then fix=1; fi
if ! command -v clang-format-16 >/dev/null; then
  echo "check-format: clang-format-16 is not installed (scripts/setup-deps.sh --test)" >&2
  exit 2
fi
# Each difference is reported as "file:line:col: error: code should be
# clang-formatted"; a file name per line of those is the list.
unformatted=$(git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.cc' |
  { xargs -0 -P2 -n64 clang-format-16 --dry-run -Werror 2>&1 || true; } |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [[ -z "$unformatted" ]]; then
  echo "format: ok"
  exit 0
fi
if [[ $fix -eq 1 ]]; then
  printf '%s\n' "$unformatted" | xargs -d '\n' clang-format-16 -i
  printf 'formatted: %s\n' $unformatted
  exit 0
fi
printf '%s\n' "$unformatted" | sed 's/^/  /' >&2
echo "check-format: these files are not formatted; scripts/check-format.sh --fix formats them" >&2
exit 1
