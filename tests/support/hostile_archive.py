#!/usr/bin/env python3
"""Writes a crafted backup archive (tar.xz) for the restore tests.

    hostile_archive.py KIND ARCHIVE DATABASE

DATABASE is a sound database of the program; the archive holds it, the way the real backups
do, and then what KIND adds:
  pax-then-long   a member whose pax header names the database and whose GNU long name, after
                  it, names a file of the exchange folder; its data a damaged database
  long-then-pax   the same with the two headers the other way round
  sparse          a pax sparse member of the exchange folder that unpacks to 10 GiB
  many            COUNT (default 20000) tiny files in the exchange folder
  big             one file of SIZE bytes (default 32 MiB) in the exchange folder
  db-slash        the database as a file named "<database>/"
  db-folder       the database's name as a folder
  pax-names       the database and a long exchange file named by pax headers only (sound)
  long-names      the same with GNU long names only (sound)
  plain           the database and an empty exchange folder (sound; DATABASE decides)
  modes           sound, with modes no owner can work with: the exchange folder and a folder in
                  it 0300, a file in it 0000, the database 0400
  whole           sound, with all a backup holds: an exchange file, an earlier edition's subset
                  of the invoice-data schema (no licence notice beside it), "szoftver.ini",
                  "online.conf" and "logo.jpg", each holding its own name
"""
import io
import lzma
import os
import sys
import tarfile

DB = "szamla_fp_5_0_0_2020_utf8.db"
BLOCK = 512


def padded(data):
    return data + b"\0" * (-len(data) % BLOCK)


def plain(name, data=b"", kind=tarfile.REGTYPE, mode=None):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.size = len(data) if kind == tarfile.REGTYPE else 0
    info.mode = mode if mode is not None else 0o600 if kind == tarfile.REGTYPE else 0o700
    info.mtime = 1767225600
    return info.tobuf(tarfile.USTAR_FORMAT) + padded(data)


def pax_header(records):
    return tarfile.TarInfo._create_pax_generic_header(records, tarfile.XHDTYPE, "utf-8")


def gnu_long_name(name):
    return tarfile.TarInfo._create_gnu_long_header(name, tarfile.GNUTYPE_LONGNAME, "utf-8", "strict")


def two_names(pax_first, damaged):
    """The damaged database under two names: the pax path (the database) and a GNU long name."""
    long_name = "xml_most/" + "a" * 100 + "/sneak.db"
    main = tarfile.TarInfo(long_name[:99])
    main.size = len(damaged)
    main.mode = 0o600
    main.mtime = 1767225600
    header = main.tobuf(tarfile.GNU_FORMAT)
    pax = pax_header({"path": DB})
    gnu = gnu_long_name(long_name)
    return (pax + gnu if pax_first else gnu + pax) + header + padded(damaged)


def sparse_member():
    """GNU tar's sparse format 1.0: the map ahead of the data, the real size in the pax header."""
    real = 10 << 30
    chunk = b"x" * BLOCK
    sparse_map = padded(b"1\n%d\n%d\n" % (real - BLOCK, BLOCK))
    data = sparse_map + chunk
    info = tarfile.TarInfo("xml_most/GNUSparseFile.0/nagy.xml")
    info.size = len(data)
    info.mode = 0o600
    info.mtime = 1767225600
    records = {
        "GNU.sparse.major": "1",
        "GNU.sparse.minor": "0",
        "GNU.sparse.name": "xml_most/nagy.xml",
        "GNU.sparse.realsize": str(real),
    }
    return pax_header(records) + info.tobuf(tarfile.USTAR_FORMAT) + data


def main():
    kind, archive, database = sys.argv[1:4]
    with open(database, "rb") as f:
        db = f.read()
    out = io.BytesIO()
    if kind in ("db-slash", "db-folder"):
        out.write(plain(DB + "/", db) if kind == "db-slash" else plain(DB, kind=tarfile.DIRTYPE))
    elif kind in ("pax-names", "long-names"):
        long_name = "xml_most/" + "b" * 120 + "/valasz.xml"
        fmt = tarfile.PAX_FORMAT if kind == "pax-names" else tarfile.GNU_FORMAT
        for name, data in ((DB, db), (long_name, b"<valasz/>")):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = 0o600
            info.mtime = 1767225600
            if kind == "pax-names":
                info.pax_headers = {"path": name}
            out.write(info.tobuf(fmt) + padded(data))
    elif kind == "modes":
        out.write(plain(DB, db, mode=0o400))
        out.write(plain("xml_most/", kind=tarfile.DIRTYPE, mode=0o300))
        out.write(plain("xml_most/2026-00001BSZ/", kind=tarfile.DIRTYPE, mode=0o300))
        out.write(plain("xml_most/2026-00001BSZ/valasz.xml", b"<valasz/>", mode=0o000))
    elif kind == "whole":
        out.write(plain(DB, db))
        out.write(plain("xml_most/", kind=tarfile.DIRTYPE))
        out.write(plain("xml_most/invoicedata.xsd", b"<xs:schema/>"))
        out.write(plain("xml_most/2026-00001BSZ/", kind=tarfile.DIRTYPE))
        out.write(plain("xml_most/2026-00001BSZ/valasz.xml", b"<valasz/>"))
        for name in ("szoftver.ini", "online.conf", "logo.jpg"):
            out.write(plain(name, name.encode()))
    else:
        out.write(plain(DB, db))
        out.write(plain("xml_most/", kind=tarfile.DIRTYPE))
    if kind in ("pax-then-long", "long-then-pax"):
        damaged = bytearray(db)
        damaged[len(damaged) // 2:len(damaged) // 2 + 8192] = b"\xa5" * 8192
        out.write(two_names(kind == "pax-then-long", bytes(damaged)))
    elif kind == "sparse":
        out.write(sparse_member())
    elif kind == "many":
        count = int(os.environ.get("COUNT", "20000"))
        for i in range(count):
            out.write(plain("xml_most/f%06d.xml" % i, b"x"))
    elif kind == "big":
        size = int(os.environ.get("SIZE", str(32 << 20)))
        info = tarfile.TarInfo("xml_most/nagy.xml")
        info.size = size
        info.mode = 0o600
        info.mtime = 1767225600
        out.write(info.tobuf(tarfile.USTAR_FORMAT))
        out.write(b"\0" * (size + (-size % BLOCK)))
    elif kind not in ("db-slash", "db-folder", "pax-names", "long-names", "plain", "modes", "whole"):
        sys.exit("unknown kind: " + kind)
    out.write(b"\0" * (2 * BLOCK))
    data = out.getvalue()
    data += b"\0" * (-len(data) % (20 * BLOCK))
    with open(archive, "wb") as f:
        f.write(lzma.compress(data, format=lzma.FORMAT_XZ, preset=0))


if __name__ == "__main__":
    main()
