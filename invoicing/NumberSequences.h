#pragma once
#include <QString>
#include <QStringList>

// The writers of the two invoice number sequences besides the registers themselves: the
// year change, the deletions of the start of operation and the starting serials.
namespace sequences {

struct Outcome {
    QString value; // the new year, or what was written
    QString error; // Hungarian text; empty when it worked
    bool ok() const { return error.isEmpty(); }
};

// `AKTEV` + 1 and a seed header "<year>-00001" in both header tables, as one transaction.
// Nothing is written when the year is not a whole number or a seed number is already used.
Outcome changeYear(const QString& telephelykod);

// Removes every invoice of both kinds and their send records, as one transaction.
// Returns the invoice numbers that were removed (for their exchange folders).
QStringList deleteAllDocuments();
// Removes the exchange folders "xml_most/<number><kind>" of the numbers given.
void removeExchangeFolders(const QStringList& kods);

// A starting serial: the current year, a hyphen and five digits. Empty when acceptable.
QString checkStartingSerial(const QString& text, const QString& aktev, const QString& what);
// Writes the seed headers of the serials that are not "<year>-00000", as one transaction.
// Refuses (nothing written) a serial that is malformed or already used.
Outcome writeStartingSerials(const QString& forint, const QString& foreign, const QString& aktev);

} // namespace sequences
