#!/usr/bin/env bash
# Installs what building, running and testing the two programs needs (Debian 12).
set -euo pipefail
PKGS=(g++ cmake ninja-build git pkg-config libgtest-dev
      qt6-base-dev qt6-serialport-dev qt6-translations-l10n libgl1-mesa-dev
      libmariadb-dev mariadb-server-core mariadb-client-core tzdata
      # the fuzz targets: clang with libFuzzer and the sanitizer runtimes
      clang libclang-rt-14-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
