#pragma once
#include "core/db/DbfTable.h"
#include <QDate>
#include <QString>
#include <QVector>

// One line of the invoice being edited, as the item work file holds it.
struct WorkItem {
    QString KOD;
    QString NEV;
    QString ITJ;
    QString AVKOD;
    QString SORSZAM;
    double KESZLET = 0;
    double EGYSEGAR = 0;
    double AFA = 0;
    QDate DATUM;
    QString MEGYSEG;
    QString CIKKSZAM;

    bool isBlank() const { return CIKKSZAM.isEmpty(); }
    double szertek() const { return EGYSEGAR * KESZLET; }   // net value of the line
};

// The dBase work file "mktetwork.dbf" that holds the items of one invoice while it is
// edited: read and written as a whole.
class ItemWorkFile {
public:
    static constexpr int kMinRows = 80;

    static QString fileName() { return QStringLiteral("mktetwork.dbf"); }
    static QString path();                     // in the working directory
    static QVector<db::DbfField> fields();     // in file order

    // Replaces the file's content with these rows, then blank rows carrying `blankKod`
    // up to kMinRows when `pad` is set.
    static void write(const QVector<WorkItem>& rows, const QString& blankKod = {}, bool pad = false);
    static QVector<WorkItem> read();
};
