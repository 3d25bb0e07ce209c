/*
 * Turns numbers, amounts and dates into the texts that are printed and shown: zero-padded numbers,
 * an amount in Hungarian words, and date or date-time text in UTC, in local time or in the
 * "yyyy.MM.dd" display form. The amount is rounded, written as decimal digits and walked from the
 * left. Each digit's word comes from kOnes or kTens, and placeWord adds "száz" or a group name
 * according to the digit's position.
 */
#include "core/routines/Routines.h"
#include <cmath>
#include <limits>

QString nullakkal_kiegeszit(qint64 value, int width)
{
    QString s = QString::number(value);
    // Only a shorter text is padded: 42 at width 5 gives "00042", and -5 at width 3 gives "0-5".
    if (s.size() < width)
        s.prepend(QString(width - s.size(), QLatin1Char('0')));
    return s;
}

namespace {
const char* const kOnes[10] = {"", "EGY", "KETTŐ", "HÁROM", "NÉGY", "ÖT", "HAT", "HÉT", "NYOLC", "KILENC"};
const char* const kTens[10] = {"", "TIZ", "HUSZ", "HARMINC", "NEGYVEN", "ÖTVEN", "HATVAN", "HETVEN", "NYOLCVAN", "KILENCVEN"};
// Names of the groups of three digits from the thousands up (long scale, as used in Hungarian).
const char* const kGroups[] = {"", "ezer", "millió", "milliárd", "billió", "billiárd", "trillió"};

QString placeWord(int p)
{
    // p counts positions from the right, with 0 for the ones: p=2 gives "száz" and p=9 gives
    // kGroups[3], "milliárd"; the tens and ones get nothing.
    if (p % 3 == 2)
        return QStringLiteral("száz");
    if (p % 3 == 0 && p > 0 && p / 3 < int(std::size(kGroups)))
        return QString::fromUtf8(kGroups[p / 3]);
    return {};
}
} // namespace

QString osszeg_betuvel(double amount)
{
    QString out;
    if (amount < 0) {
        out = QStringLiteral("mínusz");
        amount = -amount;
    }
    const double r = roundHalfEven(amount);
    // Beyond the range of a 64-bit integer there are no digits left to name.
    if (!(r < 9.2e18))
        return out;
    const QString s = QString::number(qint64(r));
    const int L = int(s.size());
    bool group = false;
    for (int i = 0; i < L; ++i) {
        const int d = s.at(i).digitValue();
        const int next = i + 1 < L ? s.at(i + 1).digitValue() : 0;
        const int p = L - 1 - i;
        const int rem = p % 3;
        // A hundreds digit opens a new group, and that group's place words follow only once one of
        // its digits is nonzero, so 1000000 names no "ezer".
        if (rem == 2)
            group = false;
        if (d != 0)
            group = true;
        out += QString::fromUtf8(rem == 1 ? kTens[d] : kOnes[d]);
        if (rem == 1 && next != 0) {
            // Written in capitals like the words they join: TIZENÖT, HUSZONEGY.
            if (d == 1)
                out += QStringLiteral("EN");
            else if (d == 2)
                out += QStringLiteral("ON");
        }
        if (group)
            out += placeWord(p);
    }
    return out;
}

QString datetostr_hosszu(const QDateTime& moment) { return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString printedTime(const QDateTime& moment) { return moment.toLocalTime().toString(QStringLiteral("yyyy.MM.dd HH:mm")); }

QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString(); }

QString dateTimeText(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return dateText(dt.date());
    return dateText(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
}
