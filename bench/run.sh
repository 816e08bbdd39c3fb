#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its own figures. bench_postgres runs
# against a throwaway PostgreSQL cluster started here and stopped at the end.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target benchmarks -j "$(nproc)"

cluster=$(mktemp -d /tmp/zelmo-bench-pg.XXXXXX)
rmdir "$cluster"
stop_cluster() { "$root/scripts/pg-test-cluster.sh" stop "$cluster" || true; }
trap stop_cluster EXIT
if "$root/scripts/pg-test-cluster.sh" start "$cluster" >/dev/null; then
  export ZELMO_BENCH_POSTGRES="$(cat "$cluster/conninfo")"
else
  echo "(no PostgreSQL cluster: bench_postgres measures SQLite only)" >&2
fi

for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b"
done
