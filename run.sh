#!/usr/bin/env bash
# Builds the program and starts it on its embedded database (created on the
# first run). The settings, database and backups live in this folder
# (config.ini, data/, backup/) unless TOREVAL_HOME names another one.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

export TOREVAL_HOME="${TOREVAL_HOME:-$PWD}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "没有图形显示 (no display found: DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Start it on a virtual display instead:" >&2
  echo "  apt-get install -y xvfb && xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec ./build/src/toreval "$@"
