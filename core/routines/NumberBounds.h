#pragma once
#include <QString>

// The largest numbers an invoice takes, one set for every window where they are typed: the
// item grids, the product dialog, the exchange-rate field. Everything within them is stored,
// shown and printed whole.
namespace numberbounds {

// Unit prices and quantities go through the item work file's number fields (dBase N 18.4): a
// negative one needs its sign there, which leaves twelve places before the point.
inline constexpr double kPrice = 999'999'999'999.99;
inline constexpr double kQuantity = 999'999'999'999.999;
// Amounts (line values, totals, forint equivalents) are kept in the database's REAL columns,
// doubles of fifteen significant digits: to the fillér, thirteen places before the point.
inline constexpr double kAmount = 9'999'999'999'999.99;
// Exchange rates: the authority takes fourteen digits, six of them decimals.
inline constexpr double kRate = 99'999'999.999999;

// Within the bound, either sign; a number that is not finite is not.
bool within(double value, double bound);
// The widest amount an amount field shows: the bound with its sign.
QString widestAmount();

// The messages for a number beyond its bound (empty when it is within): what it is, between
// which numbers it may lie.
QString priceError(double price);
QString quantityError(double quantity);

} // namespace numberbounds
