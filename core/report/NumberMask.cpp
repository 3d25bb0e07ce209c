#include "core/report/NumberMask.h"
#include "core/db/Record.h"
#include "core/base/Rounding.h"
#include <QDate>
#include <QDateTime>
#include <QVarLengthArray>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace report {

namespace {

bool isDigitPlaceholder(QChar c) { return c == u'0' || c == u'#'; }

// |value| counted in the mask's last decimal place, rounded as every amount is: a half to the
// even neighbour, taken from the decimal the value is written as (2,675 is 2,68 although its
// binary form lies below; 10,125 is 10,12). False when that does not fit 64 bits.
bool roundScaled(double value, int decimals, double scale, std::uint64_t& n)
{
    const double raw = std::fabs(value) * scale;
    if (raw < 0x1p52) {
        // The written decimal, scaled, lies within a few units of raw's last binary place: away
        // from a half both round alike, and most amounts are far from one.
        const double fl = std::floor(raw);
        const double f = raw - fl;
        if (std::fabs(f - 0.5) > raw * 4 * DBL_EPSILON) {
            n = std::uint64_t(fl) + (f > 0.5 ? 1 : 0);
            return true;
        }
    }
    long long units = 0;
    if (!Decimal::of(std::fabs(value)).toUnits(decimals, units))
        return false;
    n = std::uint64_t(units);
    return true;
}

} // namespace

ValueFormat::ValueFormat(const QString& mask)
{
    if (mask.isEmpty())
        return;
    kind_ = mask.contains(QLatin1String("yyyy")) ? Kind::Date : Kind::Number;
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
        prefix_ = mask;
        return;
    }
    // A comma right after the last digit still belongs to the number ("##0, Ft").
    int numEnd = end + 1;
    while (numEnd < mask.size() && mask[numEnd] == u',')
        ++numEnd;
    prefix_ = mask.left(start);
    suffix_ = mask.mid(numEnd);
    const QString body = mask.mid(start, numEnd - start);
    const int point = body.indexOf(u'.');
    const QString intPart = point < 0 ? body : body.left(point);
    const QString decPart = point < 0 ? QString() : body.mid(point + 1);
    for (QChar c : intPart) {
        if (c == u'0')
            ++minIntDigits_;
        else if (c == u' ' || c == u',')
            grouping_ = true;
    }
    for (QChar c : decPart) {
        if (c == u'0') {
            ++minDecimals_;
            ++maxDecimals_;
        } else if (c == u'#') {
            ++maxDecimals_;
        }
    }
    scale_ = std::pow(10.0, maxDecimals_);
}

qsizetype ValueFormat::writeNumber(double value, char16_t* out) const
{
    if (!std::isfinite(value))
        value = 0;
    std::uint64_t n = 0;
    // (Beyond 40 required digits the text would not fit the buffer below.)
    if (maxDecimals_ > 15 || minIntDigits_ > 40 || !roundScaled(value, maxDecimals_, scale_, n))
        return -1;
    // Digits written from the right, without intermediate texts: a report formats
    // hundreds of thousands of amounts.
    const bool negative = value < 0 && n != 0;
    char16_t buf[kDigitsRoom];
    char16_t* const bufEnd = buf + kDigitsRoom;
    char16_t* p = bufEnd;
    int decimals = maxDecimals_;
    // Trailing decimal zeros go, down to the required ones.
    while (decimals > minDecimals_ && n % 10 == 0) {
        n /= 10;
        --decimals;
    }
    for (int i = 0; i < decimals; ++i) {
        *--p = char16_t(u'0' + n % 10);
        n /= 10;
    }
    if (decimals > 0)
        *--p = u',';
    int written = 0;
    // Leading zeros only as many as the mask requires; a zero integer part shows as "0"
    // unless the mask requires none.
    while (n > 0 || written < minIntDigits_) {
        if (grouping_ && written > 0 && written % 3 == 0)
            *--p = u' ';
        *--p = char16_t(u'0' + n % 10);
        n /= 10;
        ++written;
    }
    if (negative)
        *--p = u'-';
    char16_t* o = std::copy_n(reinterpret_cast<const char16_t*>(prefix_.constData()), prefix_.size(), out);
    o = std::copy_n(p, bufEnd - p, o);
    o = std::copy_n(reinterpret_cast<const char16_t*>(suffix_.constData()), suffix_.size(), o);
    return o - out;
}

QString ValueFormat::number(double value) const
{
    QVarLengthArray<char16_t, 128> buf(maxNumberSize());
    const qsizetype size = writeNumber(value, buf.data());
    return size < 0 ? slowNumber(value) : QString(reinterpret_cast<const QChar*>(buf.constData()), size);
}

// The general way, for amounts beyond 64-bit digits.
QString ValueFormat::slowNumber(double value) const
{
    if (!std::isfinite(value))
        value = 0;
    QString digits = QString::fromStdString(Decimal::of(std::fabs(value)).fixed(maxDecimals_));
    QString intDigits = digits;
    QString decDigits;
    if (const int dot = digits.indexOf(u'.'); dot >= 0) {
        intDigits = digits.left(dot);
        decDigits = digits.mid(dot + 1);
    }
    while (decDigits.size() > minDecimals_ && decDigits.endsWith(u'0'))
        decDigits.chop(1);
    int firstNonZero = 0;
    while (firstNonZero < intDigits.size() - 1 && intDigits[firstNonZero] == u'0')
        ++firstNonZero;
    intDigits = intDigits.mid(firstNonZero);
    if (intDigits == QLatin1String("0") && minIntDigits_ == 0)
        intDigits.clear();
    while (intDigits.size() < minIntDigits_)
        intDigits.prepend(u'0');
    bool allZero = true;
    for (QChar c : digits)
        if (c >= u'1' && c <= u'9')
            allZero = false;
    QString grouped;
    if (grouping_) {
        grouped.reserve(intDigits.size() + intDigits.size() / 3);
        for (int i = 0; i < intDigits.size(); ++i) {
            if (i > 0 && (intDigits.size() - i) % 3 == 0)
                grouped += u' ';
            grouped += intDigits[i];
        }
    } else {
        grouped = intDigits;
    }
    QString out = prefix_;
    if (value < 0 && !allZero)
        out += u'-';
    out += grouped;
    if (!decDigits.isEmpty()) {
        out += u',';
        out += decDigits;
    }
    out += suffix_;
    return out;
}

bool ValueFormat::asNumber(const QVariant& value, double& number) const
{
    if (kind_ != Kind::Number || !value.isValid() || value.isNull())
        return false;
    const auto type = value.metaType().id();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime)
        return false;
    bool ok = false;
    number = type == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    return ok;
}

QString ValueFormat::value(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (double d = 0; asNumber(value, d))
        return number(d);
    const auto type = value.metaType().id();
    if (type == QMetaType::QString && kind_ == Kind::Plain)
        return value.toString();
    if (type == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy.MM.dd"))
                                        : dt.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    }
    switch (kind_) {
    case Kind::Plain:
        if (type == QMetaType::Double || type == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', 15).replace(u'.', u',');
        return value.toString();
    case Kind::Date: {
        const QDateTime dt = db::parseDateTime(value);
        if (!dt.isValid())
            return value.toString();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy.MM.dd"))
                                        : dt.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    }
    case Kind::Number:
        break;
    }
    // A number mask over a value that is no number.
    return value.toString();
}

namespace {

// Amounts of a window or a print come with the same few masks: the last one read is kept.
const ValueFormat& formatOf(const QString& mask)
{
    thread_local QString lastMask;
    thread_local ValueFormat last;
    if (!mask.isSharedWith(lastMask) && mask != lastMask) {
        last = ValueFormat(mask);
        lastMask = mask;
    }
    return last;
}

} // namespace

QString formatMask(double value, const QString& mask) { return formatOf(mask).number(value); }

QString formatValue(const QVariant& value, const QString& mask) { return formatOf(mask).value(value); }

} // namespace report
