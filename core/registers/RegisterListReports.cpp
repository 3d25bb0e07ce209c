/*
 * Prepares the printed product and classification-code lists. Each loads its layout file from the
 * working directory, fills the shared header texts from the settings and the clock, binds the
 * register's rows as the layout's data source and prepares the report. The prepared result is
 * returned as a shared pointer.
 */
#include "core/registers/RegisterListReports.h"
#include "core/registers/ProductRules.h"
#include "core/settings/Settings.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"
#include "core/platform/WorkDir.h"
#include "core/report/Report.h"
#include "core/routines/Routines.h"

namespace registerlists {

namespace {

void setText(report::Report& r, const QString& name, const QString& text)
{
    // A layout without an object of this name is left as it is, so a layout may omit any header
    // field.
    if (report::ReportObject* o = r.findObject(name))
        o->setText(text);
}

// The issuer, the program and the footer line, the same on both lists.
void fillHeader(report::Report& r)
{
    const AppSettings& s = settings();
    setText(r, QStringLiteral("tulajdonos"), s.tulajdonos);
    QStringList address;
    // Empty parts are skipped so that no stray ", " appears when the town or the address is
    // missing.
    const QString town = s.irszam_varos.trimmed(); // already postal code + " " + town
    if (!town.isEmpty())
        address << town;
    if (!s.cim.trimmed().isEmpty())
        address << s.cim.trimmed();
    setText(r, QStringLiteral("tulajcim"), address.join(QStringLiteral(", ")));
    // Trimming drops the blank that joins name and version when either is empty.
    setText(r, QStringLiteral("programnev"), (s.programnev + u' ' + s.verzio).trimmed());
    setText(r, QStringLiteral("keszult"), QStringLiteral("Készült: ") + printedTime(platform::clock().now()));
    setText(r, QStringLiteral("lablec_sor"), s.lablec_sor);
}

} // namespace

std::shared_ptr<const report::PreparedReport> prepareProductList(const db::Dataset& products)
{
    report::Report r;
    r.load(platform::workPath(QStringLiteral("raklistakod.lrf")));
    fillHeader(r);
    // The layout's field "brutto_egysegar1" is computed per row from the net price and rate rather
    // than read from the table.
    report::DatasetRowSource rows(products, {{QStringLiteral("brutto_egysegar1"), [](const db::FieldReader& p) {
                                                  return productrules::bruttoEgysegar(p);
                                              }}});
    // The source is only a pointer to the local rows, so prepare must run here, before rows goes
    // out of scope; the name must match the dataset name used in the layout.
    r.setSource(QStringLiteral("cikktorzs"), &rows);
    return r.prepare();
}

std::shared_ptr<const report::PreparedReport> prepareCodeList(const db::Dataset& codes)
{
    report::Report r;
    r.load(platform::workPath(QStringLiteral("vtszlista.lrf")));
    fillHeader(r);
    report::DatasetRowSource rows(codes);
    r.setSource(QStringLiteral("itjsztj"), &rows);
    return r.prepare();
}

} // namespace registerlists
