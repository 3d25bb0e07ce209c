/*
 * Defines the two invoice kinds as static objects built on first use, and maps tables, codes and
 * data sets to them. Anything not recognised as the foreign kind falls back to forint. The rate
 * and the forint VAT read a header through the kind's currency flag.
 */
#include "invoicing/InvoiceKind.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceFigures.h"

namespace {
// Both kinds copy these buyer and payment columns; the foreign kind adds ARFOLYAM, DEVIZAKOD and
// BANK.
const QStringList kBuyerAndPayment = {QStringLiteral("AVKOD"),
                                      QStringLiteral("FIZMOD"),
                                      QStringLiteral("AVNEV1"),
                                      QStringLiteral("AVNEV2"),
                                      QStringLiteral("AVCIM"),
                                      QStringLiteral("AVIRSZAM"),
                                      QStringLiteral("AVVAROS")};
}

const InvoiceKind& InvoiceKind::forint()
{
    // The initialisers follow the struct's field order: code, header table, item table and
    // paid-text column, then the three flags, all false here.
    static const InvoiceKind k{QStringLiteral("BSZ"),
                               QStringLiteral("mszkifej"),
                               QStringLiteral("mktet"),
                               QStringLiteral("STELJESITVE"),
                               false,
                               false,
                               false,
                               kBuyerAndPayment};
    return k;
}

const InvoiceKind& InvoiceKind::foreign()
{
    static const InvoiceKind k{
        QStringLiteral("DEV"),
        QStringLiteral("mszkifej_deviza"),
        QStringLiteral("mktet_deviza"),
        QStringLiteral("STELJESITV"),
        true,
        true,
        true,
        kBuyerAndPayment + QStringList{QStringLiteral("ARFOLYAM"), QStringLiteral("DEVIZAKOD"), QStringLiteral("BANK")}};
    return k;
}

const InvoiceKind& InvoiceKind::ofTable(const QString& table)
{
    const InvoiceKind& f = foreign();
    // Case-insensitive match against either foreign table. Any other name, an empty one included,
    // gives forint.
    if (table.compare(f.headerTable, Qt::CaseInsensitive) == 0 || table.compare(f.itemTable, Qt::CaseInsensitive) == 0)
        return f;
    return forint();
}

// The comparison is exact and case-sensitive, so "dev" gives forint.
const InvoiceKind& InvoiceKind::ofCode(const QString& code) { return code == foreign().code ? foreign() : forint(); }

const InvoiceKind& InvoiceKind::of(const db::Dataset& d) { return ofTable(d.tableName()); }

double InvoiceKind::rate(const db::FieldReader& h) const { return foreignCurrency ? h.number(QStringLiteral("ARFOLYAM")) : 1.0; }

// Rounded to the fillér after multiplying: an AFA_ERTEK of 10.5 at rate 356.72 gives 3745.56. A
// forint invoice uses rate 1.
double InvoiceKind::forintVat(const db::FieldReader& h) const
{
    // The VAT in forints as the invoice prints it: the guards judge the figure the paper shows.
    return figures::forint(h.number(QStringLiteral("AFA_ERTEK")), rate(h));
}

QString InvoiceKind::notSeed()
{
    // NULLs count as empty or zero, so a header with no buyer code, name, total or net set counts
    // as a seed.
    return QStringLiteral("NOT (COALESCE(AVKOD, '') = '' AND COALESCE(AVNEV1, '') = ''"
                          " AND COALESCE(MINDOSSZESEN, 0) = 0 AND COALESCE(SZAMLFT, 0) = 0)");
}
