/*
 * Computes invoice figures in Decimal, so each product is rounded to two decimals only once. Sums
 * and differences add figures that are already rounded and need no rounding.
 */
#include "invoicing/InvoiceFigures.h"
#include "core/base/Rounding.h"

namespace figures {

double lineNet(double price, double quantity) { return (Decimal::of(price) * Decimal::of(quantity)).rounded(2).toDouble(); }

double vat(double net, double afa) { return (Decimal::of(net) * Decimal::of(afa)).percent().rounded(2).toDouble(); }

double gross(double net, double afa) { return sum(net, vat(net, afa)); }

double sum(double a, double b) { return (Decimal::of(a) + Decimal::of(b)).toDouble(); }

double difference(double a, double b) { return (Decimal::of(a) - Decimal::of(b)).toDouble(); }

double forint(double amount, double rate) { return (Decimal::of(amount) * Decimal::of(rate)).rounded(2).toDouble(); }

// Each part is converted and rounded on its own before adding, so the result matches the printed
// net and VAT equivalents.
double forintGross(double net, double vat, double rate) { return sum(forint(net, rate), forint(vat, rate)); }

} // namespace figures
