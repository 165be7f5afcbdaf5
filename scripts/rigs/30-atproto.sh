#!/usr/bin/env bash
# A real AT Protocol server for the live social tests: a DID PLC directory (in memory) and a
# personal data server from npm, both on 127.0.0.1 only, data in the rig folder. Installs the
# pinned packages from scripts/atproto/package-lock.json on first use (npm ci checks every
# package against the lock's integrity hashes).
set -euo pipefail
here=$(cd "$(dirname "$0")/../atproto" && pwd)
# The pinned packages, once; false when they can't be had. A package already in npm's cache is
# taken from there (checked against the lock's integrity hash as a download is): asking the
# registry about each of some three hundred packages again took npm over a minute of CPU.
install() {
  command -v node >/dev/null && command -v npm >/dev/null || return 1
  [ -d "$here/node_modules/@atproto/pds" ] && [ -d "$here/node_modules/@did-plc/server" ] && return 0
  (cd "$here" && npm ci --prefer-offline --no-audit --no-fund >"$SORV_RIG_DIR/atproto-npm.log" 2>&1)
}
case "${1:-start}" in
prepare)
  install || echo "rig atproto: node, npm or the packages missing, see $SORV_RIG_DIR/atproto-npm.log" >&2
  ;;
start)
  if ! install; then
    echo "echo 'rig atproto: node, npm or the packages missing, see $SORV_RIG_DIR/atproto-npm.log' >&2"
    exit 0
  fi
  data="$SORV_RIG_DIR/atproto"
  mkdir -p "$data"
  info="$SORV_RIG_DIR/atproto.json"
  : >"$info"
  # A blob limit small enough that the size test need not upload megabytes.
  SORV_ATPROTO_DATA="$data" SORV_ATPROTO_BLOB_LIMIT=2000000 \
    node "$here/start.js" >"$info" 2>"$SORV_RIG_DIR/atproto.log" &
  pid=$!
  echo "$pid" >>"$SORV_RIG_DIR/pids"
  for _ in $(seq 1 600); do
    [ -s "$info" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$info" ]; then
    echo "echo 'rig atproto: the server did not start, see $SORV_RIG_DIR/atproto.log' >&2"
    exit 0
  fi
  node -e '
    const i = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const q = (s) => "'"'"'" + String(s).replace(/'"'"'/g, "") + "'"'"'";
    console.log(`export SORV_ATPROTO_PDS_URL=${q(i.pdsUrl)}`);
    console.log(`export SORV_ATPROTO_PLC_URL=${q(i.plcUrl)}`);
    console.log(`export SORV_ATPROTO_HANDLE=${q(i.handle)}`);
    console.log(`export SORV_ATPROTO_DID=${q(i.did)}`);
    console.log(`export SORV_ATPROTO_APP_PASSWORD=${q(i.appPassword)}`);
    console.log(`export SORV_ATPROTO_BLOB_LIMIT=${q(i.blobLimit)}`);
  ' "$info"
  echo "export SORV_ATPROTO_PID=$pid"
  ;;
stop) ;;
esac
