#pragma once
#include <QString>
#include <functional>
#include <optional>

// The audit export: the invoices of one kind within a range of issue dates or of invoice
// numbers, with issuer, buyer, items, clauses and VAT summary in forints, into one XML file.
// Reads the database only; the file is streamed, so its size does not limit the run.
namespace auditexport {

enum class Range { Datum, Sorszam };

struct Tables {
    QString header;
    QString items;
};
// The tables of a kind code ("BSZ", "DEV", and the two kinds this database does not hold,
// "FAD" and "ESZ"); nullopt for any other code.
std::optional<Tables> tablesOfKind(const QString& kindCode);
// The kind code of a text of the kind list ("/DEV Devizás számla" -> "DEV").
QString kindCodeOf(const QString& listText);
// "nav_export_" + kind code + ".xml"
QString fileNameOf(const QString& kindCode);

struct Options {
    QString kindCode = QStringLiteral("BSZ");
    Tables tables{QStringLiteral("mszkifej"), QStringLiteral("mktet")};
    Range range = Range::Datum;
    QString from; // date texts "2020.07.01" or invoice numbers, bounds included
    QString to;
    QString exportDate; // date text of the day the window was opened
    bool kisadozo = false;
    bool vallalkozo = false;
    QString nyilv_szam;
    QString path; // the file to write
};

// Invoices done so far and their number, after each invoice.
using Progress = std::function<void(int done, int count)>;

struct Outcome {
    int count = 0;   // invoices written; 0: nothing matched and no file was written
    QString message; // what the user is told
};

// The number of invoices the options select (seed headers never count).
int count(const Options& options);
// Writes the file. Throws ExportError (file) or db::DbError (a table the database lacks).
Outcome run(const Options& options, const Progress& progress = {});

QString doneText(); // "Az export file elkészült."
QString noneText(); // no invoice in the range

} // namespace auditexport
