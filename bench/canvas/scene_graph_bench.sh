#!/usr/bin/env bash
# The canvas item's frame time in a real window on an Xvfb display of its own (started and
# stopped here by its PID), once on Mesa's software OpenGL (llvmpipe: the layers and scenes are
# triangles), once on the software scene graph (the layers are painted, in strips on every core),
# and once painted on llvmpipe's OpenGL. The app on llvmpipe takes, per style, the faster of the
# first and the last (canvas_path.cpp holds the figures its choice rests on). Last, the canvas's
# own timeline runs for two seconds per case while the window draws after every swap.
#   bench/canvas/scene_graph_bench.sh [build dir] [frames]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
frames=${2:-20}
fd=$(mktemp -u /tmp/sorv-bench-xvfb-XXXXXX)
mkfifo "$fd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$fd"' EXIT
read -r display <"$fd"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
echo "machine: $(nproc) cores, $(uptime)"
echo "llvmpipe threads: ${LP_NUM_THREADS:-$(nproc) (its default: one per core)}"
echo "== OpenGL (llvmpipe)"
QSG_RHI_BACKEND=opengl "$build/bench/bench_canvas_scene_graph" "$frames"
echo "== software scene graph"
QT_QUICK_BACKEND=software "$build/bench/bench_canvas_scene_graph" "$frames"
echo "== OpenGL (llvmpipe), painted"
QSG_RHI_BACKEND=opengl "$build/bench/bench_canvas_scene_graph" "$frames" painted
echo "== OpenGL (llvmpipe), the canvas's timeline running while the window draws after every swap"
QSG_RHI_BACKEND=opengl "$build/bench/bench_canvas_scene_graph" 48 continuous
echo "== software scene graph, the same"
QT_QUICK_BACKEND=software "$build/bench/bench_canvas_scene_graph" 48 continuous
echo "machine after: $(uptime)"
