# Sourced: a private PostgreSQL cluster in a folder of its own, reached only through a
# Unix socket in that folder. No system service is touched. PostgreSQL refuses to run
# as root, so under root the cluster belongs to the "postgres" user and runs as it.
#   pg_cluster_start DIR   creates DIR on first use, starts it, makes the database
#   pg_cluster_stop DIR    stops it (fast: sessions are ended, the data is kept)
#   pg_cluster_kill DIR    stops it at once, as a crash would (immediate)
#   pg_conninfo DIR        the libpq connection string of its database

pg_bin() {
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -n "$d" ] || { echo "PostgreSQL is not installed (apt-get install postgresql)" >&2; return 1; }
  echo "$d"
}

# Run from /, which the owner can always enter: root's working folder often is not.
pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

pg_conninfo() { echo "host=$1/run port=5432 dbname=tolvane user=$(pg_user)"; }

pg_user() { if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi; }

pg_cluster_start() {
  local dir=$1 bin
  bin=$(pg_bin) || return 1
  mkdir -p "$dir/run"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$dir" "$dir/run"
    runuser -u postgres -- test -x "$dir" || {
      echo "the postgres user cannot reach $dir; put the cluster in a folder it can enter" >&2
      return 1
    }
  fi
  chmod 700 "$dir" "$dir/run"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    # Only the socket in this folder reaches it, and the folder is its owner's alone.
    pg_as_owner "$bin/initdb" -D "$dir/data" -U "$(pg_user)" --auth=trust -E UTF8 --no-instructions >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; return 1; }
  fi
  pg_as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir/run' -c port=5432 -c fsync=on" start >/dev/null ||
    { tail -20 "$dir/postgres.log" >&2; return 1; }
  pg_as_owner "$bin/psql" -h "$dir/run" -d postgres -Atqc "SELECT 1 FROM pg_database WHERE datname = 'tolvane'" | grep -q 1 ||
    pg_as_owner "$bin/createdb" -h "$dir/run" tolvane
}

pg_cluster_stop() { pg_as_owner "$(pg_bin)/pg_ctl" -D "$1/data" -m fast -w stop >/dev/null 2>&1 || true; }

pg_cluster_kill() { pg_as_owner "$(pg_bin)/pg_ctl" -D "$1/data" -m immediate -w stop >/dev/null 2>&1 || true; }
