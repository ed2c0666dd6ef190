# Sourced by the run_with_*.sh wrappers: a stand-in server in the background
# for the time of one command.
#   serve_while_running NAME PORT_FILE SERVER_COMMAND...
# starts the server, which writes its port to PORT_FILE, and waits up to
# 10 s for it; on failure says why on stderr and exits 1. Then the wrapper
# exports what the command needs and calls run_then_stop_server COMMAND...,
# which exits with the command's status.

serve_while_running() {
  local name=$1 port_file=$2
  shift 2
  rm -f "$port_file"
  "$@" >/dev/null &
  server=$!
  for _ in $(seq 1 200); do
    [ -s "$port_file" ] && return 0
    kill -0 "$server" 2>/dev/null || { echo "$name: the server did not start" >&2; exit 1; }
    sleep 0.05
  done
  echo "$name: no port after 10 s" >&2
  kill "$server" 2>/dev/null
  exit 1
}

run_then_stop_server() {
  "$@"
  local status=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  exit $status
}
