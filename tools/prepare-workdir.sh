#!/usr/bin/env bash
# Prepares a working directory for the program: the templates and scripts it loads by name.
# The user's own files there are never overwritten.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-run}"
mkdir -p "$dir"
cp -rn "$src/templates/." "$dir/"
cp -rn "$src/scripts/." "$dir/"
mkdir -p "$dir/mentes" "$dir/xml_most" "$dir/nav_export"
chmod 700 "$dir/mentes" "$dir/xml_most"
