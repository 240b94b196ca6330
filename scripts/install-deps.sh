#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent: returns at once when everything is present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev libqt6opengl6-dev
  libgl-dev
  postgresql postgresql-client
  libxlsxwriter-dev libfreexl-dev liborcus-dev libsodium-dev libzint-dev
  libsqlite3-dev
  zlib1g-dev
  libpq-dev
  libbenchmark-dev
  fonts-wqy-microhei
  qt6-translations-l10n
  poppler-utils
  zbar-tools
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

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
