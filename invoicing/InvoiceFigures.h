#pragma once

// The figures an invoice states, each rounded once to the fillér (a half to the even fillér)
// from its exact value, never from a double's approximation of it:
// - a line's net value is its unit price times its quantity;
// - a VAT is the rate applied to the net it is stated on (a line's net, a rate's base);
// - a gross is the net plus that VAT;
// - a base, a total or a forint sum adds stated figures, which needs no rounding;
// - a forint equivalent is a stated figure times the exchange rate, each on its own.
// So the lines, the VAT table and the totals add up as printed, and the document sent to the
// authority and the amount in words carry the same figures.
namespace figures {

double lineNet(double price, double quantity);
double vat(double net, double afa);
double gross(double net, double afa);
// a + b, exactly (the sum of two stated figures).
double sum(double a, double b);
// a - b, exactly.
double difference(double a, double b);
double forint(double amount, double rate);
// The forint equivalent of a gross: those of its net and its VAT added.
double forintGross(double net, double vat, double rate);

} // namespace figures
