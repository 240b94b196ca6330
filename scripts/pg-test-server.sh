#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on 127.0.0.1 for the tests.
#   scripts/pg-test-server.sh start   -> prints "DIR PORT" of the new cluster
#   scripts/pg-test-server.sh stop DIR
set -euo pipefail

find_bin() {
  local d
  for d in /usr/lib/postgresql/*/bin; do
    if [ -x "$d/initdb" ]; then echo "$d"; return 0; fi
  done
  return 1
}

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "${1:-}" in
  start)
    BIN=$(find_bin) || { echo "PostgreSQL server binaries not found" >&2; exit 1; }
    DIR=$(mktemp -d /tmp/toreval-pg.XXXXXX)
    chmod 755 "$DIR"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$DIR"; fi
    as_pg "$BIN/initdb" -D "$DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$DIR/initdb.log" 2>&1 \
      || { cat "$DIR/initdb.log" >&2; exit 1; }
    PORT=""
    for try in $(seq 1 20); do
      CAND=$(( 20000 + (RANDOM % 20000) ))
      if ! (exec 3<>/dev/tcp/127.0.0.1/$CAND) 2>/dev/null; then PORT=$CAND; break; fi
    done
    [ -n "$PORT" ] || { echo "no free port" >&2; exit 1; }
    as_pg "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $PORT -k $DIR -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null || { cat "$DIR/server.log" >&2; exit 1; }
    echo "$DIR $PORT"
    ;;
  stop)
    DIR="${2:?usage: $0 stop DIR}"
    BIN=$(find_bin) || exit 0
    if [ -d "$DIR/data" ]; then
      as_pg "$BIN/pg_ctl" -D "$DIR/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    case "$DIR" in /tmp/toreval-pg.*) rm -rf "$DIR" ;; esac
    ;;
  *)
    echo "usage: $0 start | stop DIR" >&2
    exit 2
    ;;
esac
