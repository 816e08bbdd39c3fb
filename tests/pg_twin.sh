#!/bin/sh
# Runs a test on PostgreSQL: pg_twin.sh CLUSTER_DIR TEST [ARGS...]. The cluster's
# maintenance connection is read from CLUSTER_DIR/conninfo (scripts/pg-test-cluster.sh
# writes it there when the cluster starts).
set -eu
dir=$1
shift
if [ ! -r "$dir/conninfo" ]; then
  echo "no PostgreSQL test cluster in $dir (scripts/pg-test-cluster.sh start $dir)" >&2
  exit 1
fi
ZELMO_TEST_BACKEND=postgres
ZELMO_TEST_POSTGRES=$(cat "$dir/conninfo")
export ZELMO_TEST_BACKEND ZELMO_TEST_POSTGRES
exec "$@"
