#include "core/report/NumberMask.h"
#include "core/db/Record.h"
#include <QDate>
#include <QDateTime>
#include <cfloat>
#include <cmath>

namespace report {

namespace {

bool isDigitPlaceholder(QChar c) { return c == u'0' || c == u'#'; }

struct MaskParts {
    QString prefix;
    QString suffix;
    int minIntDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    double scale = 1;   // 10 to the power of maxDecimals
};

MaskParts parseMask(const QString& mask)
{
    MaskParts p;
    int start = -1;
    int end = -1;
    for (int i = 0; i < mask.size(); ++i) {
        if (isDigitPlaceholder(mask[i])) {
            if (start < 0)
                start = i;
            end = i;
        }
    }
    if (start < 0) {
        p.prefix = mask;
        return p;
    }
    // A comma right after the last digit still belongs to the number ("##0, Ft").
    int numEnd = end + 1;
    while (numEnd < mask.size() && mask[numEnd] == u',')
        ++numEnd;
    p.prefix = mask.left(start);
    p.suffix = mask.mid(numEnd);
    const QString body = mask.mid(start, numEnd - start);
    const int point = body.indexOf(u'.');
    const QString intPart = point < 0 ? body : body.left(point);
    const QString decPart = point < 0 ? QString() : body.mid(point + 1);
    for (QChar c : intPart) {
        if (c == u'0')
            ++p.minIntDigits;
        else if (c == u' ' || c == u',')
            p.grouping = true;
    }
    for (QChar c : decPart) {
        if (c == u'0') {
            ++p.minDecimals;
            ++p.maxDecimals;
        } else if (c == u'#') {
            ++p.maxDecimals;
        }
    }
    return p;
}

} // namespace

QString formatMask(double value, const QString& mask)
{
    // A report formats thousands of values with the same few masks: keep the last one read.
    thread_local QString lastMask;
    thread_local MaskParts lastParts;
    if (!mask.isSharedWith(lastMask) && mask != lastMask) {
        lastParts = parseMask(mask);
        lastParts.scale = std::pow(10.0, lastParts.maxDecimals);
        lastMask = mask;
    }
    const MaskParts& p = lastParts;
    if (!std::isfinite(value))
        value = 0;
    // Half away from zero, as amounts are rounded on paper; the nudge keeps 2.675 from
    // rounding down because of its binary form.
    const double scale = p.scale;
    const double rounded = std::round(std::fabs(value) * scale * (1 + 4 * DBL_EPSILON)) / scale;
    QString digits = QString::number(rounded, 'f', p.maxDecimals);
    QString intDigits = digits;
    QString decDigits;
    if (const int dot = digits.indexOf(u'.'); dot >= 0) {
        intDigits = digits.left(dot);
        decDigits = digits.mid(dot + 1);
    }
    while (decDigits.size() > p.minDecimals && decDigits.endsWith(u'0'))
        decDigits.chop(1);
    // Leading zeros only as many as the mask requires.
    int firstNonZero = 0;
    while (firstNonZero < intDigits.size() - 1 && intDigits[firstNonZero] == u'0')
        ++firstNonZero;
    intDigits = intDigits.mid(firstNonZero);
    if (intDigits == QLatin1String("0") && p.minIntDigits == 0)
        intDigits.clear();
    while (intDigits.size() < p.minIntDigits)
        intDigits.prepend(u'0');
    bool allZero = true;
    for (QChar c : digits)
        if (c >= u'1' && c <= u'9')
            allZero = false;
    QString grouped;
    if (p.grouping) {
        grouped.reserve(intDigits.size() + intDigits.size() / 3);
        for (int i = 0; i < intDigits.size(); ++i) {
            if (i > 0 && (intDigits.size() - i) % 3 == 0)
                grouped += u' ';
            grouped += intDigits[i];
        }
    } else {
        grouped = intDigits;
    }
    QString out = p.prefix;
    if (value < 0 && !allZero)
        out += u'-';
    out += grouped;
    if (!decDigits.isEmpty()) {
        out += u',';
        out += decDigits;
    }
    out += p.suffix;
    return out;
}

QString formatValue(const QVariant& value, const QString& mask)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const auto type = value.metaType().id();
    if (type == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy.MM.dd"))
                                        : dt.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    }
    if (mask.isEmpty()) {
        if (type == QMetaType::Double || type == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', 15).replace(u'.', u',');
        return value.toString();
    }
    if (mask.contains(QLatin1String("yyyy"))) {
        const QDateTime dt = db::parseDateTime(value);
        if (!dt.isValid())
            return value.toString();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy.MM.dd"))
                                        : dt.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    }
    bool ok = false;
    const double d = type == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok)
        return value.toString();
    return formatMask(d, mask);
}

} // namespace report
