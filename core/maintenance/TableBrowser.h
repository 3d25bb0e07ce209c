#pragma once
#include <QString>
#include <QStringList>

// What the raw table browser may open and show.
namespace maintenance {

// The tables of the database, from its own catalogue (SQLite's internal tables left out).
QStringList browsableTables();
// The table of that name (blanks around it ignored, letter case as the catalogue has it);
// empty when the database has no such table.
QString resolveTable(const QString& typed);
// Why nothing opens for what was typed: no name, or no table of that name (the tables that
// there are follow).
QString noSuchTableText(const QString& typed);
// A listed table the database would not read, with the cause.
QString cannotOpenText(const QString& table, const QString& cause);
// Columns that hold the technical user's secrets: shown masked, never edited in the browser.
bool isSecretColumn(const QString& table, const QString& column);
QString maskedText();

} // namespace maintenance
