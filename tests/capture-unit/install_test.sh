#!/usr/bin/env bash
# Both ways of installing the bundle leave a plug-in that a host finds where hosts look:
# the system-wide install into <prefix>/lib/lv2, and the user install into ~/.lv2 (twice, the
# second replacing the first, its plug-in stripped as `cmake --install --strip` would).
#   install_test.sh <build dir> <source dir>
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

found() { # <LV2_PATH> <expected bundle>
  local info
  info=$(LV2_PATH=$1 lv2info urn:sorv:SorvAU)
  grep -q "Author: *Sorv" <<<"$info" || { echo "no maker in: $info"; return 1; }
  grep -q "Bundle: *file://$2/" <<<"$info" || { echo "not loaded from $2: $info"; return 1; }
}

cmake --install "$build" --component capture-unit --prefix "$work/prefix" >/dev/null
found "$work/prefix/lib/lv2" "$work/prefix/lib/lv2/SorvAU.lv2"

for _ in 1 2; do
  HOME="$work/home" cmake -DBUNDLE="$build/capture-unit/lv2/SorvAU.lv2" -DSTRIP="$(command -v strip)" \
    -P "$source/capture-unit/install_user.cmake" >/dev/null
done
found "$work/home/.lv2" "$work/home/.lv2/SorvAU.lv2"
[ "$(ls -A "$work/home/.lv2")" = "SorvAU.lv2" ] || { echo "left behind: $(ls -A "$work/home/.lv2")"; exit 1; }
for library in "$work"/home/.lv2/SorvAU.lv2/*.so; do
  if readelf -S "$library" | grep -q '\.symtab'; then echo "not stripped: $library"; exit 1; fi
done
echo "installed and found"
