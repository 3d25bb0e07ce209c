#pragma once
#include <QDate>
#include <QString>
#include <optional>

// The named days: the weekday of a day (`KOD` "MM.dd") in the year of the year box.
namespace nameddays {

// The year box's text as a year; empty when it is not one.
std::optional<int> parseYear(const QString& text);
QString invalidYearMessage(const QString& text);
// "Vasárnap" ... "Szombat"; empty for a day the year does not have (02.29 outside leap
// years) and for a code that is not a day.
QString milyennap(const QString& kod, int year);
// The code of a date's day: month and day, two digits each, joined by a point.
QString dayCode(const QDate& date);

} // namespace nameddays
