#!/bin/sh
# Backup and restore of the program's data; run from the working directory.
#   mentes.sh NAME backup       archives the snapshot the program left in mentes/.snapshot-NAME
#                               (a consistent copy of the database) and the exchange folder
#                               into mentes/backup-NAME.tar.xz
#   mentes.sh ARCHIVE restore   puts the database and the exchange folder of an archive back
#                               (the program has checked the archive and let go of the database)
#   mentes.sh restart PID PROGRAM   starts PROGRAM again once process PID has ended
# The exit status tells the program whether it worked.
set -u
db=szamla_fp_5_0_0_2020_utf8.db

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
    if ! tar -cJf "$part" "$@"; then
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
    # GNU tar drops a leading "/" and refuses members with "..".
    if ! tar -xJf "$archive" -C "$tmp" --no-same-owner; then
        rm -rf "$tmp"; exit 4
    fi
    [ -f "$tmp/$db" ] || { rm -rf "$tmp"; echo "a mentésben nincs adatbázis"; exit 3; }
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
