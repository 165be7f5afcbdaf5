# Sourced by the app's benchmark scripts: uses the JACK server named by JACK_DEFAULT_SERVER, or
# starts the rig's dummy server under a name of its own and sets jack_pid (the caller stops it by
# that PID). Needs `top` (the source tree) and `work` (the benchmark's scratch folder).
jack_pid=
if [ -z "${JACK_DEFAULT_SERVER:-}" ]; then
  export SORV_RIG_DIR="$work/rig"
  mkdir -p "$SORV_RIG_DIR"
  touch "$SORV_RIG_DIR/pids"
  eval "$(SORV_JACK_SERVERS=1 bash "$top/scripts/rigs/10-jack.sh" start)"
  jack_pid=$(head -n 1 "$SORV_RIG_DIR/pids")
  [ -n "${JACK_DEFAULT_SERVER:-}" ] || { echo "no JACK server" >&2; exit 1; }
fi
export JACK_NO_AUDIO_RESERVATION=1
