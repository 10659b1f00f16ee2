#!/usr/bin/env bash
# Checks the house naming style (.clang-tidy: readability-identifier-naming) over
# every source file in src/, two files at a time. Needs a configured build
# directory for compile_commands.json (default build/test) and clang-tidy-16.
# Prints each diagnostic and exits 1 if there is any.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "check-naming: no $build/compile_commands.json; configure the build first" >&2
  exit 2
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# g++'s -std=c++23 is unknown to clang 16; libstdc++'s <expected> also needs to
# hear that clang implements concepts (undefined first: a redefinition would be
# reported as an error).
status=0
git ls-files -z 'src/*.cpp' |
  xargs -0 -P2 -n4 clang-tidy-16 -p "$build" --quiet --extra-arg=-std=c++2b \
    --extra-arg=-U__cpp_concepts --extra-arg=-D__cpp_concepts=202002L >"$out" 2>&1 || status=$?
if [[ $status -ne 0 ]] || grep -qE '(warning|error):' "$out"; then
  grep -vE '^[0-9]+ (warning|error)s? (generated|treated as errors)|^Suppressed|^Use -header-filter' "$out" >&2 || true
  echo "check-naming: the naming style is broken (see above)" >&2
  exit 1
fi
echo "naming: ok"
