#pragma once
#include <QString>
#include <QVariant>

// The exchange-rate rules of foreign-currency invoices: ARFOLYAM is forints per unit of
// DEVIZAKOD. A rate is checked before anything is divided by it or reported with it.
class CurrencyRules {
public:
    // The message for a rate that cannot be used (not a number, zero or negative); empty
    // when the rate is good.
    static QString rateError(const QVariant& rate);
    // The rate of a text checked by rateError (a decimal comma is accepted).
    static double parseRate(const QString& text);
    // The rate as the field shows it, with the decimal comma.
    static QString rateText(double rate);
    // The message for a currency code the authority cannot take (three capital letters of
    // ISO 4217; "Ft" stands for HUF); empty when it is good.
    static QString codeError(const QString& devizakod);
    static bool isForint(const QString& devizakod);
    // The check at the end of the item entry: a forint invoice gets the rate 1 (the
    // returned message says so), a currency invoice at rate 1 is only warned about.
    static QString check(const QString& devizakod, double* arfolyam);
    // "%12.2N": two decimals, thousands grouped, right-aligned in 12 characters.
    static QString format12(double v);
};
