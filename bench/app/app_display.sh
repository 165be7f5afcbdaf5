# Sourced by the app's benchmark scripts that run the real `sorv` on a screen: starts Xvfb on a
# display of its own and exports DISPLAY (the caller stops it by the PID in `xvfb`), and defines
# `environment ROOT`, which makes the folders of an app run under ROOT and prints the environment
# that points the app at them. Needs `work` (the benchmark's scratch folder).
fifo="$work/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" &
xvfb=$!
read -r display <"$fifo"
export DISPLAY=":$display"

environment() {
  local root=$1
  mkdir -p "$root/home" "$root/docs" "$root/run" "$root/config/Sorv" "$root/data"
  chmod 700 "$root/run"
  echo "HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data SORV_DOCUMENTS_DIR=$root/docs XDG_RUNTIME_DIR=$root/run QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe"
}
