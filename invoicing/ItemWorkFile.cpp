/*
 * Reads and writes one invoice's lines as a dBase table in the working directory, under either the
 * edit file's name or the storno file's name. Every public call goes through writeFile or
 * readFile; the calls differ only in the file name, the width of the unit field and whether blank
 * rows are added. Writing builds the whole table in a temporary file and removes the old file only
 * after that table is finished. Of the declared fields, eleven are written and read here; the
 * others are never set by this code.
 */
#include "invoicing/ItemWorkFile.h"
#include "core/db/DbError.h"
#include "core/platform/WorkDir.h"
#include <QFile>

QString ItemWorkFile::path(const QString& name) { return platform::workPath(name); }

// Character fields are 'C' with their width and no decimals. Each amount is 'N', 18 wide with 4
// decimals, so 1234.5 is stored as 1234.5000. The unit field's width is the only parameter: 20 by
// default, and 5 for the storno file.
QVector<db::DbfField> ItemWorkFile::fields(int megysegWidth)
{
    auto c = [](const char* n, int w) { return db::DbfField{QString::fromLatin1(n), 'C', w, 0}; };
    auto n = [](const char* n) { return db::DbfField{QString::fromLatin1(n), 'N', 18, 4}; };
    return {c("KOD", 10),
            c("NEV", 50),
            c("ITJ", 15),
            c("RAKKOD", 3),
            c("AVKOD", 5),
            c("GYARTO", 2),
            c("SZALLITO", 3),
            c("SORSZAM", 5),
            n("KESZLET"),
            n("BESZAR"),
            n("EGYSEGAR"),
            c("VEVOKOD", 3),
            n("AFA"),
            c("DOLGOZO1", 3),
            n("SZAZALEK1"),
            c("DOLGOZO2", 3),
            n("SZAZALEK2"),
            c("DOLGOZO3", 3),
            n("SZAZALEK3"),
            {QStringLiteral("EGYEDIVEVO"), 'L', 1, 0},
            {QStringLiteral("DATUM"), 'D', 8, 0},
            c("MEGYSEG", megysegWidth),
            c("CIKKSZAM", 5),
            // dBase III has no binary integer; a whole number of 19 digits holds any 64-bit value
            {QStringLiteral("ERTEK"), 'N', 19, 0},
            {QStringLiteral("SZURO"), 'L', 1, 0},
            n("AFAERTEK"),
            c("DEVIZAKOD", 3),
            n("ARFOLYAM"),
            n("LISTAAR")};
}

void ItemWorkFile::write(const QVector<WorkItem>& rows, const QString& blankKod, bool pad)
{
    writeFile(fileName(), fields(), rows, blankKod, pad);
}

QVector<WorkItem> ItemWorkFile::read() { return readFile(fileName()); }

void ItemWorkFile::writeStorno(const QVector<WorkItem>& rows) { writeFile(stornoFileName(), fields(5), rows, {}, false); }

QVector<WorkItem> ItemWorkFile::readStorno() { return readFile(stornoFileName()); }

void ItemWorkFile::writeFile(const QString& name, const QVector<db::DbfField>& fields, const QVector<WorkItem>& rows,
                             const QString& blankKod, bool pad)
{
    // Written beside the old file and renamed over it, so a failure never leaves half a file.
    const QString target = path(name);
    // The temporary name is the target's name with ".dbf" replaced, so mktetwork.dbf is built as
    // mktetwork.tmp.dbf in the same directory.
    QString tempName = name;
    tempName.replace(QStringLiteral(".dbf"), QStringLiteral(".tmp.dbf"));
    const QString temp = path(tempName);
    // A refused write leaves no half-written file behind; the last good work file stays.
    struct RemoveUnlessRenamed {
        const QString& file;
        bool renamed = false;
        ~RemoveUnlessRenamed()
        {
            if (!renamed)
                QFile::remove(file);
        }
    } cleanUp{temp};
    {
        db::DbfTable t;
        t.create(temp, fields);
        for (const WorkItem& w : rows) {
            const int r = t.appendRecord();
            t.setText(r, QStringLiteral("KOD"), w.KOD);
            t.setText(r, QStringLiteral("NEV"), w.NEV);
            t.setText(r, QStringLiteral("ITJ"), w.ITJ);
            t.setText(r, QStringLiteral("AVKOD"), w.AVKOD);
            t.setText(r, QStringLiteral("SORSZAM"), w.SORSZAM);
            t.setNumber(r, QStringLiteral("KESZLET"), w.KESZLET);
            t.setNumber(r, QStringLiteral("EGYSEGAR"), w.EGYSEGAR);
            t.setNumber(r, QStringLiteral("AFA"), w.AFA);
            t.setDate(r, QStringLiteral("DATUM"), w.DATUM);
            t.setText(r, QStringLiteral("MEGYSEG"), w.MEGYSEG);
            t.setText(r, QStringLiteral("CIKKSZAM"), w.CIKKSZAM);
        }
        // Padding adds rows until the count reaches kMinRows. With 3 lines, 77 blank rows follow;
        // with 80 or more lines, none are added. A blank row sets only KOD, to blankKod, so its
        // empty CIKKSZAM makes it read back as blank.
        if (pad) {
            for (int i = int(rows.size()); i < kMinRows; ++i) {
                const int r = t.appendRecord();
                t.setText(r, QStringLiteral("KOD"), blankKod);
            }
        }
        t.finish();
    }
    // The old file is removed first because QFile::rename does not replace an existing file. If
    // the rename still fails, the error is thrown and the guard deletes the temporary file.
    QFile::remove(target);
    if (!QFile::rename(temp, target))
        throw db::DbError(QStringLiteral("A(z) %1 munkafájl nem írható.").arg(target));
    cleanUp.renamed = true;
}

QVector<WorkItem> ItemWorkFile::readFile(const QString& name)
{
    QVector<WorkItem> rows;
    const QString file = path(name);
    // A missing file reads as no rows rather than as an error.
    if (!QFile::exists(file))
        return rows;
    db::DbfTable t;
    t.open(file, false);
    const int n = t.recordCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        WorkItem w;
        w.KOD = t.text(r, QStringLiteral("KOD"));
        w.NEV = t.text(r, QStringLiteral("NEV"));
        w.ITJ = t.text(r, QStringLiteral("ITJ"));
        w.AVKOD = t.text(r, QStringLiteral("AVKOD"));
        w.SORSZAM = t.text(r, QStringLiteral("SORSZAM"));
        w.KESZLET = t.number(r, QStringLiteral("KESZLET"));
        w.EGYSEGAR = t.number(r, QStringLiteral("EGYSEGAR"));
        w.AFA = t.number(r, QStringLiteral("AFA"));
        w.DATUM = t.date(r, QStringLiteral("DATUM"));
        w.MEGYSEG = t.text(r, QStringLiteral("MEGYSEG"));
        w.CIKKSZAM = t.text(r, QStringLiteral("CIKKSZAM"));
        rows.append(w);
    }
    return rows;
}
