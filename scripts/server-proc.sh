# Sourced: a services process started in the background, the address it says it
# listens on, and its death in the middle of a load run.
#   server_proc OUT ERR PROGRAM [options]
#     starts PROGRAM with its options, its output in OUT (emptied first) and its errors
#     added to ERR; sets proc_pid, and proc_url once the process says where it listens
#     (within 10 s). Returns 1, saying why on standard error, if it ends first or never
#     says.
server_proc() {
  local out=$1 err=$2
  shift 2
  : >"$out"
  "$@" >"$out" 2>>"$err" &
  proc_pid=$!
  proc_url=
  for _ in $(seq 100); do
    proc_url=$(sed -n 's/^tolvane-server listening on //p' "$out")
    [ -n "$proc_url" ] && return 0
    kill -0 "$proc_pid" 2>>"$err" || { echo "the services process ended before it listened" >&2; return 1; }
    sleep 0.1
  done
  echo "the services process did not say where it listens" >&2
  return 1
}

#   kill_mid_load LOAD_OUT LOAD_PID PID NOISE
#     once the load tool (writing LOAD_OUT) has signed its players in and begun to
#     report, kills PID at once, as a crash would, and reaps it; what the shell says
#     of either goes to NOISE.
kill_mid_load() {
  local out=$1 load=$2 pid=$3 noise=$4
  for _ in $(seq 300); do
    grep -q "players signed in" "$out" && break
    kill -0 "$load" 2>>"$noise" || break
    sleep 0.1
  done
  sleep 0.3
  kill -9 "$pid"
  wait "$pid" 2>>"$noise" || true
}
