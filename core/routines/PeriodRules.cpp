/*
 * Converts the period dialog's texts into years, dates, and month and quarter numbers and back,
 * and turns a year with a month or quarter into its first and last day. The item texts come from
 * two fixed tables: monthItem and quarterItem render them, and monthOfText and quarterOfText read
 * them back, so both directions rest on the same tables.
 */
#include "core/routines/PeriodRules.h"
#include <QRegularExpression>
#include <QStringList>

namespace period {

namespace {

const char16_t* const kMonths[12] = {u"Január",
                                     u"Február",
                                     u"Március",
                                     u"Április",
                                     u"Május",
                                     u"Június",
                                     u"Július",
                                     u"Augusztus",
                                     u"Szeptember",
                                     u"Október",
                                     u"November",
                                     u"December"};

const char16_t* const kQuarters[4] = {
    u"I.   Január     - Március", u"II.  Április    - Június", u"III. Július     - Szeptember", u"IV. Október  - December"};

// The leading whole number of a text ("02 Február" -> 2); -1 when it does not start with digits.
int leadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    // Five or more digits are refused as a number, so "12345" falls through to the item-text match
    // and gives 0.
    if (i == 0 || i > 4)
        return -1;
    return text.left(i).toInt();
}

} // namespace

std::optional<int> parseYear(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() != 4)
        return std::nullopt;
    // Only ASCII digits pass, and with four of them the year is at most 9999.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int year = t.toInt();
    if (year < 1900)
        return std::nullopt;
    return year;
}

std::optional<QDate> parseDate(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy.MM.dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy.MM.dd")); }

std::optional<QDate> parseTypedDate(const QString& text)
{
    static const QRegularExpression separated(
        QStringLiteral("^([0-9]{4})\\s*[./\\- ]\\s*([0-9]{1,2})\\s*[./\\- ]\\s*([0-9]{1,2})\\.?$"));
    static const QRegularExpression together(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = separated.match(t);
    // The separated form is tried first; "20240229" matches only the eight-digit form.
    if (!m.hasMatch())
        m = together.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // QDate rejects a day that does not exist: "2023.02.29" gives an invalid date and thus
    // nullopt.
    if (!d.isValid() || d.year() < 1900)
        return std::nullopt;
    return d;
}

Range yearRange(int year) { return {QDate(year, 1, 1), QDate(year, 12, 31)}; }

std::optional<Range> monthRange(int year, int month)
{
    if (month < 1 || month > 12)
        return std::nullopt;
    const QDate from(year, month, 1);
    // The last day is the day before the next month's first: for 2024 and month 2, 2024.03.01
    // minus one day is 2024.02.29.
    return Range{from, from.addMonths(1).addDays(-1)};
}

std::optional<Range> quarterRange(int year, int quarter)
{
    if (quarter < 1 || quarter > 4)
        return std::nullopt;
    // A quarter's first month is 3q-2: quarter 3 starts on July 1 and ends on September 30.
    const QDate from(year, 3 * quarter - 2, 1);
    return Range{from, from.addMonths(3).addDays(-1)};
}

int monthOfText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const int n = leadingNumber(t);
    // A leading number decides alone, whatever follows it: "02 Január" gives 2 and "13" gives 0.
    if (n >= 0)
        return n >= 1 && n <= 12 ? n : 0;
    for (int m = 1; m <= 12; ++m)
        if (t.compare(QString::fromUtf16(kMonths[m - 1]), Qt::CaseInsensitive) == 0)
            return m;
    return 0;
}

int quarterOfText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const int n = leadingNumber(t);
    if (n >= 0)
        return n >= 1 && n <= 4 ? n : 0;
    for (int q = 1; q <= 4; ++q)
        if (t.compare(quarterItem(q), Qt::CaseInsensitive) == 0)
            return q;
    // Roman numerals, with or without the full stop.
    QString roman = t.section(u' ', 0, 0).toUpper();
    if (roman.endsWith(u'.'))
        roman.chop(1);
    static const QStringList numerals{QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV")};
    // The first word, "II." of "II.  Április    - Június", loses its stop and gives 2; a word
    // other than I..IV gets indexOf's -1, hence 0.
    return int(numerals.indexOf(roman)) + 1;
}

QString monthItem(int month)
{
    // The month is padded with zeros to two digits: 2 gives "02 Február".
    return QStringLiteral("%1 %2").arg(month, 2, 10, QChar(u'0')).arg(QString::fromUtf16(kMonths[month - 1]));
}

QString quarterItem(int quarter) { return QString::fromUtf16(kQuarters[quarter - 1]); }

} // namespace period
