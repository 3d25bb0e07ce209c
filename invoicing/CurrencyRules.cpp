/*
 * Reads, shows and checks exchange rates and currency codes for foreign-currency invoices.
 * parseRate and rateError both go through readRate. So a text passes rateError only when parseRate
 * reads it as a positive, finite rate no larger than numberbounds::kRate. check then ties the rate
 * to the currency code.
 */
#include "invoicing/CurrencyRules.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/NumberText.h"
#include <QRegularExpression>
#include <cmath>

namespace {
// Accepts grouped and comma-decimal input by dropping spaces and turning commas into points, so "
// 1 234,5 " becomes "1234.5". A text with both a point and a comma, such as "1.234,5", ends up
// with two points and fails.
double readRate(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble(ok);
}
} // namespace

// An unreadable text gives 0. rateError rejects the same text, so this 0 never passes as a usable
// rate.
double CurrencyRules::parseRate(const QString& text)
{
    bool ok = false;
    const double r = readRate(text, &ok);
    return ok ? r : 0;
}

// Prints six decimals, strips trailing zeros and a bare point, then swaps in the comma. For
// example, 356.72 becomes "356.720000", then "356,72", and 200 becomes "200".
QString CurrencyRules::rateText(double rate)
{
    return QString::number(rate, 'f', 6)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")))
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

QString CurrencyRules::rateError(const QVariant& rate)
{
    bool ok = false;
    const double r = readRate(rate.toString(), &ok);
    if (ok && std::isfinite(r) && r > 0 && r <= numberbounds::kRate)
        return {};
    // A readable positive rate that fails only the upper bound gets a message naming the limit.
    // Everything else (unreadable, zero, negative or infinite) falls through to the general
    // message.
    if (ok && std::isfinite(r) && r > 0)
        return QStringLiteral("Az árfolyam (\"%1\") túl nagy: legfeljebb %2 lehet (forint / devizaegység).\rAdja meg "
                              "a helyes árfolyamot.")
            .arg(rate.toString(), numbertext::amountForEdit(numberbounds::kRate));
    return QStringLiteral("Az árfolyam (\"%1\") nem érvényes: pozitív számnak kell lennie (forint / devizaegység, "
                          "pl. 356,72).\rAdja meg a helyes árfolyamot.")
        .arg(rate.toString());
}

QString CurrencyRules::codeError(const QString& devizakod)
{
    // The pattern is built once. "Ft" is accepted beside the three-capital-letter codes, so
    // lowercase "eur" fails.
    static const QRegularExpression iso(QStringLiteral("^[A-Z]{3}$"));
    if (devizakod == QLatin1String("Ft") || iso.match(devizakod).hasMatch())
        return {};
    return QStringLiteral("A devizakód (\"%1\") nem érvényes: a pénznem hárombetűs nemzetközi kódja kell, "
                          "nagybetűkkel (pl. EUR, CHF, HUF).")
        .arg(devizakod);
}

bool CurrencyRules::isForint(const QString& devizakod)
{
    return devizakod == QLatin1String("HUF") || devizakod == QLatin1String("Ft");
}

// Needs a non-null arfolyam. A forint code forces the rate to 1 and says so. A foreign code at
// exactly 1 is warned about, but the rate is left unchanged.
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

// Longer text is not cut, so an amount over twelve characters comes out wider than the column.
QString CurrencyRules::format12(double v) { return numbertext::amount(v).rightJustified(12); }
