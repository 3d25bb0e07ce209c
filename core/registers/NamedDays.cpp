/*
 * Checks the year box's text and names the weekday on which a "MM.dd" day code falls in that year,
 * by building a full date from the two and asking QDate for its weekday.
 */
#include "core/registers/NamedDays.h"

namespace nameddays {

std::optional<int> parseYear(const QString& text)
{
    // Only one to four ASCII digits pass, so signs, inner blanks and "2024.5" are refused; "0" and
    // "0000" then fail the test for y < 1.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 4)
        return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int y = t.toInt();
    if (y < 1)
        return std::nullopt;
    return y;
}

QString invalidYearMessage(const QString& text) { return QStringLiteral("A vizsgált év nem érvényes évszám: „%1”.").arg(text); }

QString milyennap(const QString& kod, int year)
{
    static const char* const names[7] = {"Hétfő", "Kedd", "Szerda", "Csütörtök", "Péntek", "Szombat", "Vasárnap"};
    // The year is padded to four digits so that years below 1000 still match "yyyy", e.g. 800 and
    // "03.15" give "0800.03.15".
    const QDate d = QDate::fromString(QString::number(year).rightJustified(4, QLatin1Char('0')) + QLatin1Char('.') + kod,
                                      QStringLiteral("yyyy.MM.dd"));
    if (!d.isValid())
        return {};
    // dayOfWeek counts Monday as 1, hence the minus one into the Monday-first table.
    return QString::fromUtf8(names[d.dayOfWeek() - 1]);
}

QString dayCode(const QDate& date) { return date.toString(QStringLiteral("MM.dd")); }

} // namespace nameddays
