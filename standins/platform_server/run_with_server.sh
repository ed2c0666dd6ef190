#!/usr/bin/env bash
# Runs a command while the loopback platform stand-in serves, then stops it.
#   run_with_server.sh CONFIG ROOT PORT_FILE -- COMMAND [ARGS...]
# The server's port is written to PORT_FILE (read it from the command) and
# exported as PLATFORM_SERVER_PORT. Exits with the command's status.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../serve_while.sh"
config=$1 root=$2 port_file=$3
shift 3
[ "${1:-}" = "--" ] && shift
serve_while_running run_with_server "$port_file" python3 "$here/server.py" --config "$config" --root "$root" \
  --port-file "$port_file" --lifetime "${PLATFORM_SERVER_LIFETIME:-900}"
export PLATFORM_SERVER_PORT=$(cat "$port_file")
run_then_stop_server "$@"
