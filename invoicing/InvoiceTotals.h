#pragma once
#include "invoicing/ItemWorkFile.h"
#include <QString>
#include <QVector>

namespace db {
class Dataset;
}

// Totals of an invoice from its lines: net bases per VAT rate, net, VAT and gross, the gross
// cash-rounded for cash payments when that option is on. The figures are rounded once to the
// fillér as InvoiceFigures.h says.
class InvoiceTotals {
public:
    double SZAMLFT = 0;      // net
    double AFA_ERTEK = 0;    // VAT
    double MINDOSSZESEN = 0; // gross, possibly rounded
    double ALAP0 = 0;
    double ALAP5 = 0;
    double ALAP18 = 0;
    double ALAP27 = 0;

    // The VAT rates that the totals, the invoice document and the printouts carry.
    static const QList<int>& rates();
    static bool reportableRate(double afa);
    static QString rateRefusal(double afa);

    // Empty when every amount of these lines is stored, shown and printed whole; otherwise the
    // message. The sum of the lines' gross values, taken without their signs, bounds every line,
    // base and total, and times the rate (forints per unit) their forint equivalents.
    static QString boundError(const QVector<WorkItem>& rows, double rate = 1);

    static InvoiceTotals compute(const QVector<WorkItem>& rows, const QString& fizmod, bool logika4);
    // Cash rounding to 0 or 5 forints.
    static double otrekerekites(double x);
    // Writes the totals into a header row in edit or insert state.
    void writeTo(db::Dataset& header) const;
};
