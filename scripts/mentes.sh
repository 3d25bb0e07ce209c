#!/bin/sh
# Backup and restore of the program's data; run from the working directory.
#   mentes.sh NAME backup       archives the snapshot the program left in mentes/.snapshot-NAME
#                               (a consistent copy of the database), the exchange folder and the
#                               small files (szoftver.ini, online.conf, logo.jpg) into
#                               mentes/backup-NAME.tar.xz
#   mentes.sh ARCHIVE unpack FOLDER
#                               unpacks the archive into FOLDER/uj (FOLDER: .restore-*, made by the
#                               program in the working directory, on its disk, which then checks
#                               what it finds there); what is unpacked is the user's to read and
#                               write, whatever modes the archive carries
#   mentes.sh ARCHIVE restore FOLDER
#                               puts the checked data of FOLDER/uj in place of the current data, by
#                               renames only: the current files go to FOLDER/regi first;
#                               .visszatoltes says how far it got, so that the program can finish
#                               the step when this is stopped half-way
#   mentes.sh restart PID PROGRAM   starts PROGRAM again once process PID has ended
# The exit status tells the program whether it worked (2: wrong call, 3: the archive's content
# refused, 4: failed, 5: the disk is full); the last line written says why, in Hungarian.
# While tar works it writes a line "tar: N" (N records of 10240 bytes done) every 100 records into
# mentes/.snapshot-NAME/haladas (backup) or FOLDER/haladas (unpack): the program shows its
# progress from them.
# Descriptor 3, when open, is a lock of the program's that the script holds until it ends.
set -u
umask 077
db=szamla_fp_5_0_0_2020_utf8.db
# Compression: xz's fastest preset, on as many threads as fit in 80 MiB (four where there are
# four cores or more): some thirty times faster than the default preset on one thread, for an
# archive about a third larger; it still unpacks with any xz.
xz_opt='-1 -T0 --memlimit-compress=80MiB'
checkpoint='--checkpoint=100'

# What tar and xz said in file $1, without the progress lines and xz's notices of how it fits
# its memory limit (xz prints one whenever it runs on fewer threads than there are cores).
tar_messages() {
    grep -v -e '^tar: [0-9]*$' -e '^xz: .*the memory usage limit' "$1"
}

# The reason of a failed tar from its messages in file $1 (tar runs in the C locale); the exit
# status to end with.
tar_failed() {
    if grep -q 'No space left on device' "$1"; then
        echo "betelt a lemez: nincs elég szabad hely ($(grep -m 1 'No space left on device' "$1"))"
        return 5
    fi
    tar_messages "$1" | head -n 5
    echo "a tar program hibával állt le ($(tar_messages "$1" | head -n 1))"
    return 4
}

# The private folder of a restore, as the program names it: in the working directory, so that
# what is put in place moves by renames on one disk wherever "mentes" lies.
restore_folder() {
    case $1 in
        .restore-*/*|*..*) ;;
        .restore-?*) [ -d "$1" ] && [ ! -L "$1" ] && return 0 ;;
    esac
    echo "hibás visszatöltési mappa: $1"
    exit 2
}

# Records how far a restore got: the step and the folder (the lines after them, written by the
# program, stay), on the disk before the next step.
mark() {
    { printf '%s\n%s\n' "$1" "$2" && tail -n +3 .visszatoltes 2>/dev/null; } > .visszatoltes.uj &&
        sync .visszatoltes.uj && mv -f .visszatoltes.uj .visszatoltes
}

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

if [ "$#" -lt 2 ] || [ "$#" -gt 3 ]; then
    echo "usage: mentes.sh NAME backup | mentes.sh ARCHIVE unpack|restore FOLDER"
    exit 2
fi

case $2 in
backup)
    name=$1
    case $name in
        ''|*[!A-Za-z0-9_-]*) echo "hibás mentési név: $name"; exit 2 ;;
    esac
    snap="mentes/.snapshot-$name"
    if [ ! -d "$snap" ]; then
        echo "nincs adatbázis-pillanatkép: $snap"
        exit 3
    fi
    here=$(pwd)
    part="mentes/backup-$name.tar.xz.part"
    # The snapshot lacks the database only where the program had none to save.
    set --
    [ -f "$snap/$db" ] && set -- -C "$here/$snap" "$db"
    [ -d xml_most ] && set -- "$@" -C "$here" xml_most
    for f in szoftver.ini online.conf logo.jpg; do
        [ -f "$f" ] && set -- "$@" -C "$here" "$f"
    done
    if [ "$#" -eq 0 ]; then
        echo "nincs mit menteni: sem adatbázis, sem xml_most mappa nincs a munkakönyvtárban"
        exit 3
    fi
    if ! XZ_OPT=$xz_opt LC_ALL=C tar -cJf "$part" "$checkpoint" --checkpoint-action=echo=%u "$@" 2>"$snap/haladas"; then
        tar_failed "$snap/haladas"
        status=$?
        rm -f "$part"
        exit $status
    fi
    mv -f "$part" "mentes/backup-$name.tar.xz" || { echo "a mentés nem nevezhető át"; exit 4; }
    rm -rf "$snap"
    echo "kész: mentes/backup-$name.tar.xz"
    ;;
unpack)
    archive=$1
    case $archive in -*) archive=./$archive ;; esac
    [ -f "$archive" ] || { echo "nincs ilyen mentés: $archive"; exit 2; }
    folder=${3:-}
    restore_folder "$folder"
    mkdir "$folder/uj" || { echo "a kibontás mappája nem hozható létre: $folder/uj"; exit 4; }
    progress=$folder/haladas
    # GNU tar drops a leading "/" and refuses members with "..".
    if ! LC_ALL=C tar -xJf "$archive" -C "$folder/uj" --no-same-owner --no-same-permissions \
            "$checkpoint" --checkpoint-action=echo=%u 2>"$progress"; then
        tar_failed "$progress"
        status=$?
        rm -f "$progress"
        exit $status
    fi
    rm -f "$progress"
    # A folder the archive made unreadable would fail every later backup, and with it every
    # later restore: what is put in place is the user's to read and write.
    chmod -R u=rwX,go= "$folder/uj" || { echo "a kibontott fájlok jogosultsága nem állítható be: $folder/uj"; exit 4; }
    echo "kibontva: $folder/uj"
    ;;
restore)
    folder=${3:-}
    restore_folder "$folder"
    [ -f "$folder/uj/$db" ] || { echo "a visszatöltés mappájában nincs adatbázis: $folder/uj"; exit 2; }
    failed() {
        echo "a fájlok cseréje elakadt: $1"
        exit 4
    }
    # Renames only: mv copies what lies on another disk, and a copy stopped half-way is neither
    # the old data nor the new.
    move() {
        [ "$(stat -c %d -- "$1")" = "$(stat -c %d -- "$(dirname -- "$2")")" ] ||
            failed "$1 más lemezen van, mint ahová kerülne, ezért nem helyezhető át átnevezéssel"
        mv -T -- "$1" "$2" || failed "$1"
    }
    mkdir -p "$folder/regi" || failed "$folder/regi"
    # What replaces the data is on the disk before anything is moved.
    sync -f "$folder/uj"
    mark csere "$folder" || failed .visszatoltes
    # A journal beside the old database belongs to it and goes with it.
    for f in "$db-journal" "$db-wal" "$db-shm" "$db"; do
        if [ -e "$f" ] || [ -L "$f" ]; then move "$f" "$folder/regi/$f"; fi
    done
    move "$folder/uj/$db" "$db"
    # Everything else the backup holds, each in place of the current one.
    for f in xml_most szoftver.ini online.conf logo.jpg; do
        if [ -e "$folder/uj/$f" ]; then
            if [ -e "$f" ] || [ -L "$f" ]; then move "$f" "$folder/regi/$f"; fi
            move "$folder/uj/$f" "$f"
        fi
    done
    sync -f .
    mark kesz "$folder" || failed .visszatoltes
    # The data of before are in the backup the program made just before.
    rm -rf "$folder"
    echo "kész"
    ;;
*)
    echo "ismeretlen művelet: $2"
    exit 2
    ;;
esac
