#!/usr/bin/env bash
# Stops the servers that start-servers.sh started for STATE_DIR (only those, by their recorded process ids).
# Usage: stop-servers.sh STATE_DIR
set -u
state=$(realpath -m "$1")
if [ -f "$state/nginx.pid" ]; then
  pid=$(cat "$state/nginx.pid")
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  rm -f "$state/nginx.pid"
fi
if [ -f "$state/fault.pid" ]; then
  pid=$(cat "$state/fault.pid")
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  rm -f "$state/fault.pid"
fi
exit 0
