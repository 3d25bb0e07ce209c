/*
 * Typed reading of field values, and parsing of stored or typed text into dates, date-times and
 * numbers. FieldReader's getters all go through the virtual value(). text() also asks
 * declaredLength(), which Record fills from its column list and the base leaves at 0, meaning no
 * limit.
 */
#include "core/db/Record.h"
#include <algorithm>
#include <cmath>

namespace db {

QString truncateUtf8(const QString& s, int maxBytes)
{
    // Each UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair takes four, so a text
    // of at most maxBytes/3 units fits whole; zero or less means no limit.
    if (maxBytes <= 0 || s.size() * 3 <= maxBytes)
        return s;
    int bytes = 0;
    for (int i = 0; i < s.size(); ++i) {
        const char32_t c =
            s.at(i).isHighSurrogate() && i + 1 < s.size() ? QChar::surrogateToUcs4(s.at(i), s.at(i + 1)) : s.at(i).unicode();
        // The cut falls before the first character that would overflow, never inside a pair: with
        // 4 bytes, "ééé" counts 2 and 2 for the first two, the third would reach 6, and "éé" is
        // returned.
        const int len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + len > maxBytes)
            return s.left(i);
        bytes += len;
        if (len == 4)
            ++i;
    }
    return s;
}

QDate parseDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // Only the first ten characters count, so a time after the date is ignored.
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(s.left(10), QStringLiteral("yyyy.MM.dd"));
    return d;
}

QDateTime parseDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString().trimmed();
    // A stamp to the second, with a space or T before the time; shorter or other texts fall back
    // to the date at midnight.
    if (s.size() >= 19) {
        QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt;
        dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (dt.isValid())
            return dt;
    }
    const QDate d = parseDate(v);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

QString FieldReader::text(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    QString s = v.toString();
    const int n = declaredLength(field);
    return n > 0 ? truncateUtf8(s, 4 * n) : s;
}

qint64 FieldReader::integer(const QString& field) const
{
    const QVariant v = value(field);
    bool ok = false;
    // Text such as "12.7" is no integer and is cut toward zero through the double, giving 12.
    qint64 n = v.toLongLong(&ok);
    if (!ok)
        n = qint64(v.toDouble());
    return n;
}

bool FieldReader::boolean(const QString& field) const
{
    const QVariant v = value(field);
    // Only these four spellings count as true, so "yes" is false; values that are not text are
    // true when nonzero.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("y");
    }
    return v.toLongLong() != 0;
}

QDate FieldReader::date(const QString& field) const { return parseDate(value(field)); }
QDateTime FieldReader::dateTime(const QString& field) const { return parseDateTime(value(field)); }
bool FieldReader::isNull(const QString& field) const { return value(field).isNull(); }

QVariant Record::value(const QString& field) const
{
    // A default-built record reads null for every field, while one with columns throws on a name
    // it lacks.
    if (!columns_)
        return {};
    const int i = columns_->indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("Ismeretlen mező: %1").arg(field));
    return at(i);
}

Record Record::reshaped(ColumnsPtr other) const
{
    QVector<QVariant> vals(other ? other->count() : 0);
    for (int i = 0; i < vals.size(); ++i)
        if (const int from = columns_ ? columns_->indexOf(other->at(i).name) : -1; from >= 0)
            vals[i] = at(from);
    return Record(std::move(other), std::move(vals));
}

int Record::declaredLength(const QString& field) const
{
    const int i = columns_ ? columns_->indexOf(field) : -1;
    return i >= 0 ? columns_->at(i).length : 0;
}

namespace {
bool isBlank(QChar c) { return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009); }
} // namespace

std::optional<QVariant> numberFromText(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    // Thousands grouped by blanks, as the screen shows them ("1 250,5"): a group of one to
    // three digits, then groups of three, up to the decimal sign. Any other blank is junk.
    if (std::any_of(t.cbegin(), t.cend(), isBlank)) {
        int from = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
        int end = from;
        // The grouped part runs from the sign over digits and blanks up to the first other
        // character.
        while (end < t.size() && (t[end].isDigit() || isBlank(t[end])))
            ++end;
        QString digits;
        int group = 0;
        bool first = true;
        for (int i = from; i < end; ++i) {
            if (isBlank(t[i])) {
                // On "1 250,5" the first group, "1", may hold one to three digits and each later
                // one exactly three, giving "1250"; "1234 567" fails here.
                if (group == 0 || group > 3 || (!first && group != 3))
                    return std::nullopt;
                first = false;
                group = 0;
            } else {
                digits += t[i];
                ++group;
            }
        }
        // The last group needs three digits too, so "12 34" fails.
        if (group != 3)
            return std::nullopt;
        const QString joined = t.left(from) + digits + t.mid(end);
        // A blank after the grouped part, as in "1 250,5 0", is rejected.
        if (std::any_of(joined.cbegin(), joined.cend(), isBlank))
            return std::nullopt;
        t = joined;
    }
    // Comma and point both become a point, so "1250,5" reads 1250.5 but "1.250,5" fails.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return QVariant(v);
}

} // namespace db
