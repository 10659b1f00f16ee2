#!/usr/bin/env bash
# Keeps what exploratory fuzz runs found: merges each target's working corpus
# into its seed corpus, fuzz/corpus/<name>, which CI replays on every run.
# libFuzzer's -merge=1 adds only the inputs that reach code the seeds do not, so
# the seed corpus grows by a few files, not by everything a run tried.
#   scripts/fuzz-merge.sh [build-dir] [target...]
# The build directory (default build/asan-clang, as .ci/run makes it) holds the
# targets in fuzz/ and a working corpus per target in corpus-<target>, where
# .ci/run's exploratory runs leave what they found. Without target names every
# target with a working corpus is merged. Review and commit fuzz/corpus after.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/asan-clang}"
shift || true
if [[ ! -d "$build/fuzz" ]]; then
  echo "fuzz-merge: no fuzz targets in $build/fuzz; build with CXX=clang++-16 -DVEXLON_FUZZ=ON" >&2
  exit 2
fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for t in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$t")"); done
fi
for name in "${targets[@]}"; do
  # Absolute paths: some targets work in a scratch directory of their own.
  found="$PWD/$build/corpus-$name"
  seeds="$PWD/fuzz/corpus/${name%_fuzz}"
  if [[ ! -x "$build/fuzz/$name" ]]; then
    echo "fuzz-merge: no target $build/fuzz/$name" >&2
    exit 2
  fi
  if [[ ! -d "$found" ]] || [[ -z "$(ls -A "$found")" ]]; then
    echo "$name: nothing found to merge"
    continue
  fi
  mkdir -p "$seeds"
  before=$(find "$seeds" -type f | wc -l)
  log="$PWD/$build/$name.merge.log"
  if ! "$build/fuzz/$name" -merge=1 -max_len=8192 -timeout=10 "$seeds" "$found" >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "fuzz-merge: merging $name failed (log: $log)" >&2
    exit 1
  fi
  after=$(find "$seeds" -type f | wc -l)
  echo "$name: $((after - before)) new seed inputs in fuzz/corpus/${name%_fuzz} ($after in all)"
done
