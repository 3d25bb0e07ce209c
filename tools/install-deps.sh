#!/usr/bin/env bash
# Installs the Debian 12 packages the program and its tests need. Safe to run again:
# it installs only what is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6sql6-sqlite libqt6opengl6-dev libgl-dev
  libsqlite3-dev libssl-dev zlib1g-dev libshp-dev
  libxml2-utils tar xz-utils alsa-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils openssl xvfb python3
  clang-format clang-tidy
  fonts-dejavu-core qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Telepítendő csomagok: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
