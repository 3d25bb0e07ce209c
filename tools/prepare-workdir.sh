#!/usr/bin/env bash
# Prepares a working directory for the program: the templates and scripts it loads by name.
# The user's own files there are never overwritten.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-run}"
mkdir -p "$dir"
for sub in templates scripts; do
  if [ -d "$src/$sub" ]; then
    cp -rn "$src/$sub/." "$dir/"
  fi
done
mkdir -p "$dir/mentes" "$dir/xml_most" "$dir/nav_export"
chmod 700 "$dir/mentes" "$dir/xml_most"
