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
# The authority's schema and its licence notice belong to the program, not to the user: an
# older working directory gets the shipped ones, so the check is never weaker than the
# authority's.
cp "$src/templates/xml_most/invoicedata.xsd" "$src/templates/xml_most/LICENCE.md" "$dir/xml_most/"
chmod 700 "$dir/mentes" "$dir/xml_most"
