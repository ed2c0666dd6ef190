#!/usr/bin/env bash
# Runs a command while the loopback platform stand-in serves, then stops it.
#   run_with_server.sh CONFIG ROOT PORT_FILE -- COMMAND [ARGS...]
# The server's port is written to PORT_FILE (read it from the command) and
# exported as PLATFORM_SERVER_PORT. Exits with the command's status.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
config=$1 root=$2 port_file=$3
shift 3
[ "${1:-}" = "--" ] && shift
rm -f "$port_file"
python3 "$here/server.py" --config "$config" --root "$root" --port-file "$port_file" \
  --lifetime "${PLATFORM_SERVER_LIFETIME:-900}" >/dev/null &
server=$!
for _ in $(seq 1 200); do
  [ -s "$port_file" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "run_with_server: the platform server did not start" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$port_file" ]; then
  echo "run_with_server: no port after 10 s" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
export PLATFORM_SERVER_PORT=$(cat "$port_file")
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
