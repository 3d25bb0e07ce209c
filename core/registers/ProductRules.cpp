/*
 * Computes a product's gross unit price from its net price and VAT rate, turns keyboard-garbled
 * bar codes back into digits, fills a new product's defaults and lists what keeps it from being
 * saved. Each function works on the row it is given and writes nothing else.
 */
#include "core/registers/ProductRules.h"
#include "core/db/Dataset.h"
#include "core/base/Rounding.h"

namespace productrules {

QVariant bruttoEgysegar(const db::FieldReader& p)
{
    const QString afa = p.text(QStringLiteral("AFA"));
    if (afa.isEmpty())
        return {};
    bool ok = false;
    const int rate = afa.trimmed().toInt(&ok);
    // A rate such as "27%" or "5.5" is not a whole number and gives 0, while an empty rate gives
    // null above.
    if (!ok)
        return 0.0;
    // Rounded to the fillér once, from the exact product: a double of it may lie a fillér off.
    return (Decimal::of(p.number(QStringLiteral("ELADAR"))) * Decimal::whole(rate + 100)).percent().rounded(2).toDouble();
}

QString cleanBarcode(const QString& code)
{
    QString s = code;
    return s.replace(QStringLiteral("ö"), QStringLiteral("0"));
}

void fillNewProduct(db::Dataset& products, const QString& code)
{
    // append comes first so that the defaults below land on the new row, not on the one that was
    // current.
    products.append();
    products.setValue(QStringLiteral("KOD"), code);
    products.setValue(QStringLiteral("AFA"), QStringLiteral("27"));
    products.setValue(QStringLiteral("NEV"), QStringLiteral("ures"));
    products.setValue(QStringLiteral("KESZLET"), 1);
    products.setValue(QStringLiteral("MEGYSEG"), QStringLiteral("Db"));
}

QString missingFields(const db::FieldReader& p)
{
    QStringList missing;
    // The name message comes first and the rate message second, one per line, so both missing
    // gives two lines.
    if (p.text(QStringLiteral("NEV")).trimmed().isEmpty())
        missing << kNevKotelezo;
    if (p.text(QStringLiteral("AFA")).trimmed().isEmpty())
        missing << kAfaKotelezo;
    return missing.join(QLatin1Char('\n'));
}

} // namespace productrules
