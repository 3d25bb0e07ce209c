#pragma once
#include <QString>

namespace db {
class Dataset;
}

// Invoice numbers: KOD is the four-character year, a hyphen and a five-digit serial
// (2020-00001); the long number adds the kind and, when set, the site code.
class InvoiceNumbering {
public:
    struct Result {
        QString kod;
        QString error; // Hungarian text; empty when kod is good
        bool ok() const { return error.isEmpty(); }
    };

    // The number after `lastKod` (the last header row, or none when the table is empty).
    static Result next(const QString& lastKod, bool tableEmpty, const QString& aktev);
    // Reads the last row of the header table and also refuses a number already in use.
    static Result nextFor(const db::Dataset& headers, const QString& table, const QString& aktev);
    // "BSZ" for forint invoices, "DEV" for foreign currency.
    static QString longNumber(const QString& kod, const QString& telephelykod, const QString& kind = QStringLiteral("BSZ"));
    static QString pad(qint64 n, int width);
};
