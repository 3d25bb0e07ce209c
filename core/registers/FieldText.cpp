#include "core/registers/FieldText.h"
#include <cmath>

namespace fieldtext {

std::optional<QVariant> number(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))   // "nan" and "inf" read as numbers but are none
        return std::nullopt;
    return QVariant(v);
}

QString notANumberMessage(const QString& label, const QString& text)
{
    return QStringLiteral("%1: „%2” nem szám.").arg(label.trimmed(), text.trimmed());
}

} // namespace fieldtext
