#pragma once
#include "core/db/DbfTable.h"
#include "invoicing/InvoiceFigures.h"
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
    double szertek() const { return figures::lineNet(EGYSEGAR, KESZLET); } // net value of the line
};

// The dBase work file "mktetwork.dbf" that holds the items of one invoice while it is
// edited: read and written as a whole. The storno dialog shows its lines from a second
// file of the same fields, "mktetwork_storno.dbf", whose unit field is narrower.
class ItemWorkFile {
public:
    static constexpr int kMinRows = 80;

    static QString fileName() { return QStringLiteral("mktetwork.dbf"); }
    static QString stornoFileName() { return QStringLiteral("mktetwork_storno.dbf"); }
    static QString path(const QString& name = fileName());      // in the working directory
    static QVector<db::DbfField> fields(int megysegWidth = 20); // in file order

    // Replaces the file's content with these rows, then blank rows carrying `blankKod`
    // up to kMinRows when `pad` is set.
    static void write(const QVector<WorkItem>& rows, const QString& blankKod = {}, bool pad = false);
    static QVector<WorkItem> read();

    // The same for the storno dialog's file (no padding: it shows only the lines).
    static void writeStorno(const QVector<WorkItem>& rows);
    static QVector<WorkItem> readStorno();

private:
    static void writeFile(const QString& name, const QVector<db::DbfField>& fields, const QVector<WorkItem>& rows,
                          const QString& blankKod, bool pad);
    static QVector<WorkItem> readFile(const QString& name);
};
