#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   ./test.sh            all tests
#   ./test.sh -R Filter  only the tests whose names match (ctest options)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup-deps.sh --test >&2
if [[ ! -f build/test/build.ninja ]]; then
  # ccache, where installed, makes a rebuild from a fresh checkout cheap.
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLON_WERROR=ON -DVEXLON_BENCH=ON \
    "${launcher[@]}" >&2
fi
cmake --build build/test >&2
cd build/test
ctest --output-on-failure --timeout 300 -j2 "$@"
