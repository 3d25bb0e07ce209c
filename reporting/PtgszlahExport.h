#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class FieldReader;
}

// The monthly PTGSZLAH data form as a file for the authority's form-filling program: the
// invoices of both kinds of a period (optionally only cash or transfer ones) are copied into
// the work table `bizfej_work`, then written as a cover and pages of 30 rows, a new page for
// every issue date.
namespace ptgszlah {

constexpr int kRowsPerPage = 30;

// The month list: "01 Január" .. "12 December" and an empty thirteenth entry.
QStringList monthItems();
// The payment filter list; "Készpénz" is chosen when the window opens.
QStringList paymentItems();
// "ptgszlah" + year + month of the period's last day + ".xml" ("ptgszlah202007.xml").
QString fileNameOf(const QString& lastDayText);
// "2020.07.01" -> "20200701"
QString datumvagas(const QString& dateText);

// Whether a header of issue date text `dateText` and payment method `fizmod` is taken, by
// the payment filter's text and the period's date texts (compared as texts).
bool accepts(const QString& filter, const QString& from, const QString& to, const QString& dateText, const QString& fizmod);

// The work tables are made by the "PTGSZLA adatbázis előállitása" command.
bool workTablesExist();
QString missingTablesText();

// Called with "<table> <KOD>" for each header taken.
using Progress = std::function<void(const QString& text)>;
// Empties the work table and fills it from the forint, then the foreign-currency headers
// taken by the filter, each table in number order. One transaction. Returns the rows written.
int fill(const QString& filter, const QString& from, const QString& to, const Progress& progress = {});

// The page count of the cover: pages of the work rows plus the cover; 1 with no row.
int pageCount();

// The current rows the cover and the page headers read (nullptr: empty values).
struct Declarants {
    const db::FieldReader* system = nullptr;  // the taxpayer
    const db::FieldReader* ptgszla = nullptr; // mailing address and contact
    const db::FieldReader* penzatv = nullptr; // cash-receiving place
};

struct Outcome {
    int rows = 0;
    int pages = 0; // as on the cover
};
// Writes the file from the work rows. Throws ExportError when the file cannot be written.
Outcome write(const QString& path, const QString& from, const QString& to, const Declarants& declarants);
// The whole export: the file is created first (a file that cannot be created ends the run
// before the work table is touched), then the work table is filled and the file written.
Outcome run(const QString& path, const QString& filter, const QString& from, const QString& to, const Declarants& declarants,
            const Progress& progress = {});

QString doneText(); // "Az PTGSZAH export file elkészült."

} // namespace ptgszlah
