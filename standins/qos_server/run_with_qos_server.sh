#!/usr/bin/env bash
# Runs a command while a native QOS server stand-in serves, then stops it.
#   run_with_qos_server.sh BIND ANSWER WORK_DIR -- COMMAND [ARGS...]
# Exports QOS_STANDIN_IP, QOS_STANDIN_PORT and QOS_STANDIN_LOG (the Unix path
# of the server's request log). Exits with the command's status.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../serve_while.sh"
bind=$1 answer=$2 work=$3
shift 3
[ "${1:-}" = "--" ] && shift
mkdir -p "$work"
port_file=$work/qos_port log=$work/qos_requests.jsonl
rm -f "$log"
serve_while_running run_with_qos_server "$port_file" python3 "$here/qos_server.py" --bind "$bind" --port 0 \
  --answer "$answer" --port-file "$port_file" --log "$log" --lifetime "${QOS_SERVER_LIFETIME:-300}"
export QOS_STANDIN_IP=$bind QOS_STANDIN_PORT=$(cat "$port_file") QOS_STANDIN_LOG=$log
run_then_stop_server "$@"
