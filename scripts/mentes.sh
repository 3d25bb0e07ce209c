#!/bin/sh
# Backup and restore of the program's data; run from the working directory.
#   mentes.sh NAME backup       archives the snapshot the program left in mentes/.snapshot-NAME
#                               (a consistent copy of the database) and the exchange folder
#                               into mentes/backup-NAME.tar.xz
#   mentes.sh ARCHIVE restore   puts the database and the exchange folder of an archive back
#                               (the program has checked the archive and let go of the database)
#   mentes.sh restart PID PROGRAM   starts PROGRAM again once process PID has ended
# The exit status tells the program whether it worked. While tar works it writes a line
# "tar: N" (N records of 10240 bytes done) every 100 records into mentes/.snapshot-NAME/haladas
# (backup) or mentes/.visszatoltes.haladas (restore): the program shows its progress from them.
# Descriptor 3, when open, is a lock of the program's that the script holds until it ends.
set -u
umask 077
db=szamla_fp_5_0_0_2020_utf8.db
# Compression: xz's fastest preset, on as many threads as fit in 80 MiB (four where there are
# four cores or more): some thirty times faster than the default preset on one thread, for an
# archive about a third larger; it still unpacks with any xz.
xz_opt='-1 -T0 --memlimit-compress=80MiB'
checkpoint='--checkpoint=100'

if [ "${1:-}" = restart ]; then
    [ "$#" -eq 3 ] || { echo "usage: mentes.sh restart PID PROGRAM"; exit 2; }
    case $2 in ''|*[!0-9]*) echo "hibás folyamatazonosító"; exit 2 ;; esac
    n=0
    while kill -0 "$2" 2>/dev/null && [ "$n" -lt 600 ]; do
        sleep 0.1
        n=$((n + 1))
    done
    exec "$3"
fi

if [ "$#" -ne 2 ]; then
    echo "usage: mentes.sh NAME backup | mentes.sh ARCHIVE restore"
    exit 2
fi

case $2 in
backup)
    name=$1
    case $name in
        ''|*[!A-Za-z0-9_-]*) echo "hibás mentési név: $name"; exit 2 ;;
    esac
    snap="mentes/.snapshot-$name"
    if [ ! -f "$snap/$db" ]; then
        echo "nincs adatbázis-pillanatkép: $snap"
        exit 3
    fi
    here=$(pwd)
    part="mentes/backup-$name.tar.xz.part"
    set -- -C "$here/$snap" "$db"
    [ -d xml_most ] && set -- "$@" -C "$here" xml_most
    for f in szoftver.ini online.conf logo.jpg; do
        [ -f "$f" ] && set -- "$@" -C "$here" "$f"
    done
    if ! XZ_OPT=$xz_opt tar -cJf "$part" "$checkpoint" --checkpoint-action=echo=%u "$@" 2>"$snap/haladas"; then
        grep -v '^tar: [0-9]*$' "$snap/haladas"
        rm -f "$part"
        exit 4
    fi
    mv -f "$part" "mentes/backup-$name.tar.xz" || exit 4
    rm -rf "$snap"
    echo "kész: mentes/backup-$name.tar.xz"
    ;;
restore)
    archive=$1
    case $archive in -*) archive=./$archive ;; esac
    [ -f "$archive" ] || { echo "nincs ilyen mentés: $archive"; exit 2; }
    tmp=$(mktemp -d ./mentes/.restore-XXXXXX) || exit 4
    progress=mentes/.visszatoltes.haladas
    # GNU tar drops a leading "/" and refuses members with "..".
    if ! tar -xJf "$archive" -C "$tmp" --no-same-owner "$checkpoint" --checkpoint-action=echo=%u 2>"$progress"; then
        grep -v '^tar: [0-9]*$' "$progress"
        rm -rf "$tmp" "$progress"; exit 4
    fi
    rm -f "$progress"
    # Only plain files and folders are put in place: no links, devices or pipes.
    odd=$(find "$tmp" \( ! -type f ! -type d \) -o \( -type f -links +1 \) | head -n 1)
    if [ -n "$odd" ]; then
        echo "a mentésben nem közönséges fájl is van: ${odd#"$tmp"/}"
        rm -rf "$tmp"; exit 3
    fi
    [ -f "$tmp/$db" ] || { rm -rf "$tmp"; echo "a mentésben nincs adatbázis"; exit 3; }
    [ "$(head -c 15 "$tmp/$db")" = "SQLite format 3" ] || { rm -rf "$tmp"; echo "a mentés adatbázisa nem SQLite fájl"; exit 3; }
    # A journal left beside the old database would be played back into the restored one.
    rm -f "./$db-journal" "./$db-wal" "./$db-shm"
    mv -f "$tmp/$db" "./$db" || { rm -rf "$tmp"; exit 4; }
    if [ -d "$tmp/xml_most" ]; then
        rm -rf ./xml_most && mv "$tmp/xml_most" ./xml_most
    fi
    rm -rf "$tmp"
    echo "kész"
    ;;
*)
    echo "ismeretlen művelet: $2"
    exit 2
    ;;
esac
