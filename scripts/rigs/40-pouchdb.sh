#!/usr/bin/env bash
# A CouchDB-protocol server for the live cloud tests: pouchdb-server from npm, in memory, on
# 127.0.0.1 at a free port, with one server admin. Installs the pinned packages from
# scripts/pouchdb/package-lock.json on first use (npm ci checks them against the lock's
# integrity hashes; install scripts are held back, so no native module is built).
set -euo pipefail
here=$(cd "$(dirname "$0")/../pouchdb" && pwd)
# The pinned packages, once; false when they can't be had. A package in npm's cache already is
# taken from there (--prefer-offline, as in 30-atproto.sh).
install() {
  command -v node >/dev/null && command -v npm >/dev/null || return 1
  [ -d "$here/node_modules/pouchdb-server" ] && return 0
  (cd "$here" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund >"$SORV_RIG_DIR/pouchdb-npm.log" 2>&1)
}
case "${1:-start}" in
prepare)
  install || echo "rig pouchdb: node, npm or the packages missing, see $SORV_RIG_DIR/pouchdb-npm.log" >&2
  ;;
start)
  if ! install; then
    echo "echo 'rig pouchdb: node, npm or the packages missing, see $SORV_RIG_DIR/pouchdb-npm.log' >&2"
    exit 0
  fi
  data="$SORV_RIG_DIR/pouchdb"
  # The server keeps its admins in config.json here: each start begins without any.
  rm -rf "$data"
  mkdir -p "$data"
  info="$SORV_RIG_DIR/pouchdb.json"
  : >"$info"
  (cd "$data" && exec node "$here/start.js") >"$info" 2>"$SORV_RIG_DIR/pouchdb.log" &
  pid=$!
  echo "$pid" >>"$SORV_RIG_DIR/pids"
  for _ in $(seq 1 600); do
    [ -s "$info" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$info" ]; then
    echo "echo 'rig pouchdb: the server did not start, see $SORV_RIG_DIR/pouchdb.log' >&2"
    exit 0
  fi
  node -e '
    const i = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8").split("\n")[0]);
    const q = (s) => "'"'"'" + String(s).replace(/'"'"'/g, "") + "'"'"'";
    console.log(`export SORV_POUCHDB_URL=${q(i.url)}`);
    console.log(`export SORV_POUCHDB_ADMIN=${q(i.admin)}`);
    console.log(`export SORV_POUCHDB_ADMIN_PASSWORD=${q(i.adminPassword)}`);
  ' "$info"
  echo "export SORV_POUCHDB_PID=$pid"
  ;;
stop) ;;
esac
