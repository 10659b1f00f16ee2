#!/usr/bin/env bash
# Installs what is missing, builds vexlon and runs it with the arguments given:
#   ./run.sh --listen :1813 --headless
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup-deps.sh >&2
if [[ ! -f build/release/build.ninja ]]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXLON_TESTS=OFF >&2
fi
cmake --build build/release --target vexlon >&2
exec build/release/src/vexlon "$@"
