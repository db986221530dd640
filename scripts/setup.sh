#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the application need.
# Non-interactive and quiet; does nothing when everything is already installed.
set -euo pipefail

packages=(
  build-essential g++ clang cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libjavascriptcoregtk-4.1-dev libglib2.0-dev
  nlohmann-json3-dev libnanoflann-dev
  libtimezonemap-data tzdata libtinyxml2-dev
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
