#include "invoicing/InvoiceFormats.h"
#include "core/db/Record.h"
#include <cmath>

static QString grouped(double v, QString* decimals)
{
    const QString s = QString::number(std::fabs(v), 'f', 2);
    const int dot = s.indexOf(QLatin1Char('.'));
    const QString whole = s.left(dot);
    *decimals = s.mid(dot + 1);
    QString out;
    for (int i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += whole.at(i);
    }
    return (v < 0 && s != QLatin1String("0.00") ? QStringLiteral("-") : QString()) + out;
}

QString InvoiceFormats::amount(double v)
{
    QString dec;
    const QString w = grouped(v, &dec);
    return w + QLatin1Char('.') + dec;
}

QString InvoiceFormats::itemAmount(double v)
{
    QString dec;
    const QString w = grouped(v, &dec);
    return QLatin1Char(' ') + w + QStringLiteral(". ") + dec;
}

QString InvoiceFormats::date(const QVariant& v)
{
    const QDate d = db::parseDate(v);
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString();
}
