/*
 * Checks typed numbers against the invoice bounds and builds the messages naming the allowed
 * range, with the bound formatted as its field shows it.
 */
#include "core/routines/NumberBounds.h"
#include "core/routines/NumberText.h"
#include <cmath>

namespace numberbounds {

// NaN and infinities fail, and a value exactly at the bound passes.
bool within(double value, double bound) { return std::isfinite(value) && std::fabs(value) <= bound; }

namespace {
// "-999 999 999 999,99 és 999 999 999 999,99": the bound as the field shows it, with both signs.
QString range(const QString& bound) { return QStringLiteral("-%1 és %1").arg(bound); }
} // namespace

// The negative bound is used because its sign makes the longest text.
QString widestAmount() { return numbertext::amount(-kAmount); }

QString priceError(double price)
{
    if (within(price, kPrice))
        return {};
    return QStringLiteral("Az egységár %1 között lehet.").arg(range(numbertext::amount(kPrice)));
}

QString quantityError(double quantity)
{
    if (within(quantity, kQuantity))
        return {};
    return QStringLiteral("A mennyiség %1 között lehet.").arg(range(numbertext::quantity(kQuantity)));
}

} // namespace numberbounds
