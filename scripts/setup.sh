#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds one build tree.
# Usage: scripts/setup.sh BUILD_DIR [extra CMake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev
  libxlsxwriter-dev libfreexl-dev libgsf-1-dev unixodbc-dev libodbc2 odbcinst libsqliteodbc sqlite3 libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool libzip-dev zipcmp zipmerge ziptool libpugixml-dev libexpat1-dev fonts-dejavu-core poppler-utils
  python3-xlrd
  clang libclang-rt-14-dev clang-format
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir" -j "$(nproc)"
