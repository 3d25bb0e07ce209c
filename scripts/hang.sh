#!/bin/sh
# Plays one sound file: hang.sh FILE. Runs in the background of the program; a missing
# file or a machine without a sound card stays silent.
[ "$#" -eq 1 ] || exit 2
f=$1
case $f in -*) f=./$f ;; esac
[ -f "$f" ] || exit 0
command -v aplay >/dev/null 2>&1 || exit 0
aplay -q -- "$f" 2>&1
exit 0
