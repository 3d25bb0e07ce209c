#include "invoicing/CurrencyRules.h"
#include "core/routines/Rounding.h"
#include "invoicing/InvoiceFormats.h"
#include <cmath>

QString CurrencyRules::rateError(const QVariant& rate)
{
    bool ok = false;
    const double r = rate.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok && std::isfinite(r) && r > 0)
        return {};
    return QStringLiteral("Az árfolyam (\"%1\") nem érvényes: pozitív számnak kell lennie (forint / devizaegység, "
                          "pl. 356,72).\rAdja meg a helyes árfolyamot.")
        .arg(rate.toString());
}

bool CurrencyRules::isForint(const QString& devizakod)
{
    return devizakod == QLatin1String("HUF") || devizakod == QLatin1String("Ft");
}

QString CurrencyRules::check(const QString& devizakod, double* arfolyam)
{
    if (isForint(devizakod) && *arfolyam != 1) {
        *arfolyam = 1;
        return QStringLiteral("Forint alapon készül a számla. \rEbben az esetben az árfolyam csak 1 (Ft,HUF) lehet.");
    }
    if (!isForint(devizakod) && *arfolyam == 1)
        return QStringLiteral("Devizában történik a fizetés. \rEbben az esetben az árfolyam nem lehet 1 (Ft,HUF).Meg kell "
                              "adni helyes árfolyamot. Pl: 200 Ft/EUR");
    return {};
}

double CurrencyRules::forint(double amount, double rate) { return roundHalfEven(amount * rate * 100) / 100; }

QString CurrencyRules::format12(double v) { return InvoiceFormats::amount(v).rightJustified(12); }
