#pragma once
#include <QDate>
#include <QString>
#include <optional>

// The period arithmetic of the period dialog: whole years, months and quarters as
// opening and closing dates, and the dialog's date texts ("2024.02.29").
namespace period {

struct Range {
    QDate from;
    QDate to;
};

// A four-digit year of the year box ("2024", blanks around allowed); nullopt otherwise.
std::optional<int> parseYear(const QString& text);
// A date text of the dialog: "yyyy.mm.dd" (a day that does not exist gives nullopt).
std::optional<QDate> parseDate(const QString& text);
QString dateText(const QDate& d); // "2024.02.29"
// A date as a user types it into a date field: year, month and day in this order, the
// year in four digits, separated by dots, dashes, slashes or blanks ("2024.2.29",
// "2024-02-29", "2024.02.29."), or eight digits together ("20240229"). nullopt for
// anything else and for a day that does not exist or a year before 1900.
std::optional<QDate> parseTypedDate(const QString& text);

Range yearRange(int year);
// month 1..12, quarter 1..4; outside that range nullopt.
std::optional<Range> monthRange(int year, int month);
std::optional<Range> quarterRange(int year, int quarter);

// A month typed into the month box: a number 1..12, or the text of an item
// ("02 Február", "február"); 0 when the text names no month.
int monthOfText(const QString& text);
// A quarter typed into the quarter box: 1..4 or I..IV, or the text of an item; 0 otherwise.
int quarterOfText(const QString& text);

// The month box's twelve item texts ("01 Január" .. "12 December").
QString monthItem(int month);
// The quarter box's four item texts.
QString quarterItem(int quarter);

} // namespace period
