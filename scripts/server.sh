#!/usr/bin/env bash
# Starts the game services that players share: installs what is missing, builds,
# creates a private PostgreSQL cluster in a folder of its own (default .server/ in the
# repository, or $TOLVANE_SERVER_DIR), starts it and the services server, and prints
# the server's address. Ctrl-C stops both; the cluster keeps its data for next time.
#   bash scripts/server.sh [PORT]      (default 8765, on 127.0.0.1)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh server
bash scripts/build.sh >/dev/null
. scripts/pg-cluster.sh
port=${1:-8765}
dir=${TOLVANE_SERVER_DIR:-$PWD/.server}
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$(dirname "$dir")"; then
  # PostgreSQL runs as its own user, who must be able to enter the cluster's folder.
  dir=$(mktemp -d)/cluster
  chmod 711 "$(dirname "$dir")"
  echo "server: the postgres user cannot enter $(dirname "${TOLVANE_SERVER_DIR:-$PWD/.server}"); the cluster is in $dir"
fi
pg_cluster_start "$dir"
trap 'pg_cluster_stop "$dir"' EXIT
echo "server: PostgreSQL in $dir (log: $dir/postgres.log)"
echo "server: play against it with: build/tolvane --services http://127.0.0.1:$port --data-dir DIR"
build/server/tolvane-server --database "$(pg_conninfo "$dir")" --port "$port"
