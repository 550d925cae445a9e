#!/usr/bin/env bash
# Starts or stops the throwaway PostgreSQL cluster of one test run.
#   pg_cluster.sh start DIR PORT   initialise DIR (afresh) and start a server on the Unix socket DIR/.s.PGSQL.PORT
#   pg_cluster.sh stop  DIR PORT   stop the server and remove DIR
#   pg_cluster.sh crash DIR PORT   stop the server at once, as a crash ends it (DIR stays)
#   pg_cluster.sh restart DIR PORT start the server of DIR again
# The server listens on no TCP address. initdb refuses root, so as root it runs as the postgres user.
set -euo pipefail
action=$1 dir=$2 port=$3
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start_server() {
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" \
    -o "-k $dir -p $port -c listen_addresses='' -c fsync=off -c max_connections=200" -w start \
    || { cat "$dir/server.log"; exit 1; }
}

case "$action" in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log"; exit 1; }
  start_server
  ;;
crash)
  as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop
  ;;
restart)
  start_server
  ;;
stop)
  if [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop|crash|restart DIR PORT" >&2
  exit 2
  ;;
esac
