#include "invoicing/InvoiceTotals.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/NumberText.h"
#include "core/base/Rounding.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceFigures.h"
#include <algorithm>
#include <cmath>

const QList<int>& InvoiceTotals::rates()
{
    static const QList<int> r = {0, 5, 18, 27};
    return r;
}

bool InvoiceTotals::reportableRate(double afa)
{
    for (int r : rates())
        if (afa == r)
            return true;
    return false;
}

QString InvoiceTotals::rateRefusal(double afa)
{
    // A line at another rate would belong to no VAT base: the totals, the document sent to
    // the authority and the printed VAT table would not add up to the invoice.
    return QStringLiteral("A(z) %1 %-os ÁFA kulcs nem használható: a számla csak 0, 5, 18 és 27 %-os "
                          "tételeket tartalmazhat.")
        .arg(QString::number(afa));
}

double InvoiceTotals::otrekerekites(double x)
{
    if (x == 0)
        return 0;
    const double r = Decimal::of(std::fabs(x)).rounded(0).toDouble();
    const double t = std::floor(r / 10) * 10;
    const double d = r - t;
    double res = t;
    if (d >= 8)
        res = t + 10;
    else if (d >= 3)
        res = t + 5;
    return x < 0 ? -res : res;
}

QString InvoiceTotals::boundError(const QVector<WorkItem>& rows, double rate)
{
    double gross = 0;
    for (const WorkItem& w : rows)
        gross += std::fabs(w.szertek() * (1 + std::fmax(w.AFA, 0) / 100));
    const double forints = gross * std::fmax(rate, 1);
    // The cash rounding may add up to five forints.
    if (numberbounds::within(forints, numberbounds::kAmount)
        && numberbounds::within(otrekerekites(forints), numberbounds::kAmount))
        return {};
    return QStringLiteral("A számla tételeinek bruttó értéke összesen legfeljebb %1 lehet%2.")
        .arg(numbertext::amount(numberbounds::kAmount), rate == 1 ? QString() : QStringLiteral(", forintra átszámítva is"));
}

InvoiceTotals InvoiceTotals::compute(const QVector<WorkItem>& rows, const QString& fizmod, bool logika4)
{
    // The bases add up the lines' stated values, each rate's VAT is worked out on its base,
    // and the totals add up the rows of the VAT table: every figure rounded once.
    const QList<int>& r = rates();
    Decimal base[4];
    Decimal net;
    Decimal vat;
    for (const WorkItem& w : rows) {
        const double v = w.szertek();
        const auto at = std::find(r.begin(), r.end(), w.AFA);
        if (at != r.end()) {
            base[at - r.begin()] += Decimal::of(v);
        } else {
            // A rate of older invoices that belongs to no base: its lines count in the totals.
            net += Decimal::of(v);
            vat += Decimal::of(figures::vat(v, w.AFA));
        }
    }
    InvoiceTotals t;
    double* const alap[4] = {&t.ALAP0, &t.ALAP5, &t.ALAP18, &t.ALAP27};
    for (int i = 0; i < 4; ++i) {
        *alap[i] = base[i].toDouble();
        net += base[i];
        vat += Decimal::of(figures::vat(*alap[i], r[i]));
    }
    t.SZAMLFT = net.toDouble();
    t.AFA_ERTEK = vat.toDouble();
    t.MINDOSSZESEN = (net + vat).toDouble();
    if (logika4 && fizmod.startsWith(QLatin1Char('K')))
        t.MINDOSSZESEN = otrekerekites(t.MINDOSSZESEN);
    return t;
}

void InvoiceTotals::writeTo(db::Dataset& h) const
{
    h.setValue(QStringLiteral("SZAMLFT"), SZAMLFT);
    h.setValue(QStringLiteral("AFA_ERTEK"), AFA_ERTEK);
    h.setValue(QStringLiteral("MINDOSSZESEN"), MINDOSSZESEN);
    h.setValue(QStringLiteral("ALAP0"), ALAP0);
    h.setValue(QStringLiteral("ALAP5"), ALAP5);
    h.setValue(QStringLiteral("ALAP18"), ALAP18);
    h.setValue(QStringLiteral("ALAP27"), ALAP27);
}
