#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (database tests on
# SQLite and on a throwaway PostgreSQL server).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

PG_DIR=""
cleanup() {
  if [ -n "$PG_DIR" ]; then bash "$ROOT/scripts/pg-test-server.sh" stop "$PG_DIR"; fi
}
trap cleanup EXIT

read -r PG_DIR PG_PORT < <(bash scripts/pg-test-server.sh start)
export TOREVAL_TEST_PG="host=127.0.0.1 port=$PG_PORT dbname=postgres user=postgres"
echo "PostgreSQL test server on 127.0.0.1:$PG_PORT"

ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
