#include "core/routines/NumberText.h"
#include "core/report/NumberMask.h"
#include <QLocale>
#include <cmath>

namespace numbertext {

namespace {

// The decimals a value really has, read from its 15 significant digits (so that 0.1 + 0.2
// has one), at least minDecimals and at most maxDecimals. A value those digits would change at
// a shown decimal (a running total beyond 10^12 with three decimals) is read from the shortest
// text that gives it back.
int decimalsOf(double v, int minDecimals, int maxDecimals)
{
    if (!std::isfinite(v))
        return minDecimals;
    QString s = QString::number(v, 'g', 15);
    if (std::fabs(s.toDouble() - v) * 2 * std::pow(10.0, maxDecimals) > 1)
        s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    int decimals = 0;
    if (const int e = s.indexOf(u'e'); e >= 0)
        decimals = std::fabs(v) < 1 ? maxDecimals : 0;
    else if (const int point = s.indexOf(u'.'); point >= 0)
        decimals = int(s.size()) - point - 1;
    return qBound(minDecimals, decimals, maxDecimals);
}

QString withDecimals(double v, bool grouped, int minDecimals, int maxDecimals)
{
    const int decimals = decimalsOf(v, minDecimals, maxDecimals);
    QString mask = grouped ? QStringLiteral("### ### ##0") : QStringLiteral("0");
    if (decimals > 0)
        mask += u'.' + QString(decimals, u'0');
    return report::formatMask(v, mask);
}

QString byValue(const QVariant& v, QString (*format)(double))
{
    if (!v.isValid() || v.isNull())
        return {};
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? format(d) : v.toString();
}

} // namespace

QString amount(double v)
{
    static const QString mask = QStringLiteral("### ### ##0.00");
    return report::formatMask(v, mask);
}

QString amountForEdit(double v) { return withDecimals(v, true, 2, 10); }
QString quantity(double v) { return withDecimals(v, true, 0, 3); }
QString plain(double v) { return withDecimals(v, false, 0, 10); }
QString amount(const QVariant& v)
{
    return byValue(v, [](double d) { return amount(d); });
}
QString quantity(const QVariant& v)
{
    return byValue(v, [](double d) { return quantity(d); });
}

} // namespace numbertext
