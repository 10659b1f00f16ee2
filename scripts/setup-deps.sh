#!/usr/bin/env bash
# Installs the Debian packages vexlon builds and tests with. Idempotent: when every
# package is already present it does nothing (no network access needed).
set -euo pipefail

build_packages=(
  g++ cmake ninja-build pkg-config
  libre2-dev libyaml-cpp-dev libfmt-dev libncurses-dev libpcap-dev libjemalloc-dev libmicrohttpd-dev nettle-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev clang-16 libclang-rt-16-dev clang-tidy-16
  clang-format-16 ccache
  tmux freeradius freeradius-utils tcpdump tshark prometheus
)

want=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  want+=("${test_packages[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
# The freeradius package starts its system service; vexlon's tests run their own
# server with a private configuration, so keep the system one out of the way.
if printf '%s\n' "${missing[@]}" | grep -qx freeradius; then
  ($sudo systemctl stop freeradius 2>/dev/null || $sudo service freeradius stop 2>/dev/null || true) >/dev/null 2>&1
fi
