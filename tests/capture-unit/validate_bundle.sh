#!/usr/bin/env bash
# Validates a bundle's Turtle with sord_validate against the LV2 schemas installed in LV2_DIR:
# every LV2 vocabulary bundle there (its manifest declares the lv2 class for vocabularies), plus
# schemas.lv2 (RDF, RDFS, OWL, XSD, DOAP, FOAF).
#   validate_bundle.sh <bundle> <lv2 dir>
set -euo pipefail
bundle=$1
lv2dir=$2
command -v sord_validate >/dev/null || { echo "sord_validate is missing (Debian package sordi)"; exit 1; }

schemas=()
for manifest in "$lv2dir"/*.lv2/manifest.ttl; do
  vocab=$(dirname "$manifest")
  if [ "$(basename "$vocab")" = schemas.lv2 ] || grep -q "lv2:Specification" "$manifest"; then
    schemas+=("$vocab"/*.ttl)
  fi
done
for needed in core.lv2/lv2core.ttl schemas.lv2/doap.ttl ui.lv2/ui.ttl port-props.lv2/port-props.ttl; do
  [ -f "$lv2dir/$needed" ] || { echo "LV2 schema $lv2dir/$needed is missing (Debian package lv2-dev)"; exit 1; }
done

status=0
output=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1) || status=$?
echo "$output"
# It exits 0 on warnings; a warning about the bundle is a fault here too.
if [ "$status" -ne 0 ] || grep -qE "^(error|warning):" <<<"$output"; then
  exit 1
fi
grep -q "Found 0 errors" <<<"$output"
