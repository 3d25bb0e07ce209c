#pragma once
#include <QDate>
#include <QString>
#include <functional>

namespace db {
class Dataset;
class FieldReader;
class DbError;
} // namespace db

// The rules of the main window's start: the settings row, the copy into the process-wide
// settings, the fixed values, the labels, and the schema commands. The window applies
// what these return to its widgets.
namespace startup {

// The database file of the working directory, opened (created when missing). Throws
// DbError with a Hungarian message that tells the user what to do.
void openDatabase();
// A Hungarian explanation of a database failure at start (locked file, unreadable folder, ...).
QString databaseFailureText(const db::DbError& e);

// Empty `system` table: the demonstration row, with the year of `today`.
void appendDemonstrationRow(db::Dataset& table1, const QDate& today);
// The same row appended and filled, not posted.
void fillDemonstrationRow(db::Dataset& table1, const QDate& today);
// The settings row as the creation handler prepares it: the demonstration row when the
// table is empty, "2020" into an empty AKTEV. Leaves `table1` open on the row. On a database
// that can only be read, the row is prepared in memory and nothing is written.
void prepareSystemRow(db::Dataset& table1, const QDate& today, bool readOnly = false);
// Copies the row into settings() and applies the defaults (aktho "AM", logo sizes "20").
void copySettings(const db::FieldReader& row);
// The constants and flags the creation handler fixes, with the software identity read
// from "szoftver.ini" of the working directory.
void applyFixedValues();

QString issuerLine();                // tulajdonos + " " + irszam_varos + " " + cim
QString siteLabel();                 // "Telephely azonosító: " + telephelykod
QString onlineModeLabel(bool teszt); // "Online számla üzemmód:  TESZT" / "ÉLES"
QString windowTitle();

// "online.conf" in the working directory selects the authority's production service.
bool nav_kornyezet_eles();
// Internet access as the user's switch allows it: sets and returns internet_elerheto, and
// shows it on the indicator when one is set.
bool internetnet_check();
// The main window's internet indicator; an empty function when there is none.
void setInternetIndicator(std::function<void(bool)> show);

// Height of the logo panel from the logo's width and height in millimetres. A size that is
// not a positive whole number leaves the height unchanged and sets *ok to false.
int logoPanelHeight(int current, const QString& bdenev, const QString& bdeutvonal, bool* ok = nullptr);

// The next background picture number (1, 2, ... 9, 0, 1, ...) and its file name.
int nextBackgroundNumber(int current);
QString backgroundFile(int number);

// Schema additions run at every start and from the menu; each statement's error is ignored.
void ujmezokkeszitese();
// (Re)creates the empty PTGSZLAH work tables. Throws DbError.
void ptgszlahWorkTables();
QString ptgszlahDoneText(); // the message shown afterwards

} // namespace startup
