/*
 * Decides whether an invoice must be reported to the tax authority and builds the warning for an
 * incomplete buyer address. The reporting test reads the customer table only when the caller
 * passes no tax number.
 */
#include "invoicing/ReportingRules.h"
#include "core/settings/Settings.h"
#include "core/db/Dataset.h"
#include <cmath>

// The tests run in order: VAT at or over the settings' threshold, then any tax number from
// 2020.07.01, then every invoice from 2021.01.01. For example, with no tax number anywhere,
// 2020.09.01 and VAT under the threshold, the result is false. fabs lets a negative VAT count by
// its size. With both codes empty, or no customer found, the tax number stays empty.
bool ReportingRules::kotelezo_bekuldeni(const QString& vevokod, const QString& adoszam, const QDate& datum, double afa)
{
    QString tax = adoszam;
    if (tax.isEmpty() && !vevokod.isEmpty()) {
        // A table of its own, so the customer register keeps its current row.
        db::Dataset customers(QStringLiteral("ugyfelek"));
        customers.open();
        if (customers.locate(QStringLiteral("kod"), vevokod))
            tax = customers.text(QStringLiteral("ADOSZAM"));
    }
    if (std::fabs(afa) >= settings().kotelezo_afa_hatar)
        return true;
    if (!tax.isEmpty() && datum >= QDate(2020, 7, 1))
        return true;
    return datum >= QDate(2021, 1, 1);
}

QString ReportingRules::addressWarning()
{
    return QStringLiteral("Hiányos az ügyfél címadata.\rKötelezően kitöltendő az irányítószám,a település neve és a cím.\r"
                          "Ha másképp nem megy, a cimnév mezőnek tartalmaznia kell a teljes cím tartalmat.\r"
                          "A NAV elfogadja, de kéri törekedjenek a korrekt bontásra.");
}

// Any one of the four fields being empty gives the same single warning. Otherwise the default
// Outcome is returned.
platform::Outcome ReportingRules::nav_cim_ell(const db::FieldReader& c)
{
    platform::Outcome o;
    if (c.text(QStringLiteral("IRSZAM")).isEmpty() || c.text(QStringLiteral("VAROS")).isEmpty()
        || c.text(QStringLiteral("CIM")).isEmpty() || c.text(QStringLiteral("r_cimnev")).isEmpty())
        o.warning(addressWarning());
    return o;
}
