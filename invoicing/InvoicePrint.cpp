/*
 * Prints and previews an invoice in the layout that fits its kind. appendPrintRow commits one
 * ptabla row holding the copy label, the optional texts, the title and the storno line, with the
 * label depending on how often the invoice was already printed (POTL_FT). prepare loads the
 * layout, binds the header's current row, the items, the system table's first row and that print
 * row as sources, and fills several named objects directly. print runs guard, print row, layout,
 * the printer callback and countPrint in that order; preview runs only print row and layout. The
 * print row is committed before the layout is built, so it stays even when a later step fails.
 */
#include "invoicing/InvoicePrint.h"
#include "core/routines/Routines.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/platform/WorkDir.h"
#include "core/report/Report.h"
#include "invoicing/InvoiceFigures.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ReportingRules.h"
#include <cmath>

namespace {

// 4 kinds × 9 gives 36 column names for the print-row source; appendPrintRow fills only some of
// the SOR columns.
QStringList ptablaFields()
{
    QStringList f;
    for (const char* kind : {"SOR", "SZAM", "MEMO", "LOGIKA"})
        for (int i = 1; i <= 9; ++i)
            f << QString::fromLatin1(kind) + QString::number(i);
    return f;
}

// A layout without the named object is left as it is instead of failing.
void setText(report::Report& r, const QString& name, const QString& text)
{
    if (report::ReportObject* o = r.findObject(name))
        o->setText(text);
}

// Visibility, size and picture of the logo. A size that is not a whole number keeps the
// layout's size; a missing or unreadable "logo.jpg" leaves the place empty.
void fillLogo(report::Report& r)
{
    report::ReportObject* logo = r.findObject(QStringLiteral("Picture1"));
    if (!logo)
        return;
    const AppSettings& s = settings();
    logo->setVisible(s.kelllogo);
    bool okW = false, okH = false;
    // Blanks around the setting are ignored, so " 120 " gives 120; zero or a negative value counts
    // as bad.
    const int w = s.bdenev.trimmed().toInt(&okW);
    const int h = s.bdeutvonal.trimmed().toInt(&okH);
    // Each size that reads as a whole number is used on its own; a bad one keeps the layout's.
    if (okW && w > 0)
        logo->setSize(w, logo->rect.height());
    if (okH && h > 0)
        logo->setSize(logo->rect.width(), h);
    // The picture is loaded only when the logo is wanted, and a failed load hides it.
    if (s.kelllogo && !logo->loadPicture(QStringLiteral("logo.jpg")))
        logo->setVisible(false);
}

} // namespace

// With leporello and 3 copies: 0 prints made gives the original's label, 1 and 2 give "1.
// példány." and "2. példány.", 3 gives "1. hiteles másolat." and 4 gives "2. hiteles másolat.".
// Without leporello, sor1 carries the copy count and sor6 stays empty. With 0 copies, even the
// first print is labelled a certified copy.
InvoicePrint::CopyLabel InvoicePrint::copyLabel(bool leporello, int peldanysz, int printsMade)
{
    const QString keszult = QStringLiteral("Készült %1 példányban.").arg(peldanysz);
    if (!leporello)
        return {keszult, QString()};
    QString sor1 = printsMade == 0 ? QStringLiteral(" Eredeti példány.") : QStringLiteral("%1. példány.").arg(printsMade);
    if (printsMade >= peldanysz)
        sor1 = QStringLiteral("%1. hiteles másolat.").arg(printsMade + 1 - peldanysz);
    return {sor1, keszult};
}

QString InvoicePrint::azaz(double amount)
{
    // Whole forints in words and the fillér in figures, both from the amount rounded to the
    // fillér as its figure is, so 1234.56 reads "EGYezerKETTŐszázHARMINCNÉGY  56/100 Ft".
    const bool negative = amount < 0;
    long long cents = 0;
    // The rounding works on the absolute value, so cents is never negative and the fillér is
    // always 0–99.
    if (!Decimal::of(std::fabs(amount)).toUnits(2, cents))
        cents = 0; // beyond any amount the program takes: no digits left to name
    const long long forints = cents / 100;
    const int filler = int(cents % 100);
    QString words = osszeg_betuvel(double(forints));
    // An amount that rounds to zero, like -0.001, gets no minus word.
    if (negative && cents != 0)
        words.prepend(QStringLiteral("mínusz"));
    return QStringLiteral(" azaz ") + words + QStringLiteral("  ") + nullakkal_kiegeszit(filler, 2) + QStringLiteral("/100 Ft");
}

// A non-storno invoice has an empty STORNO, so its SOR7 stays blank.
QString InvoicePrint::stornoLine(const QString& storno)
{
    return storno.isEmpty() ? QString() : QStringLiteral("Ez a ") + storno + QStringLiteral(" számla stornója");
}

// The checks are ordered: a closed invoice never blocks; at or above the VAT threshold it blocks
// even when already submitted; otherwise an accepted submission lets it through, and only then
// does ReportingRules decide.
bool InvoicePrint::mustCloseFirst(const db::Dataset& h)
{
    if (h.text(QStringLiteral("LEZARVA")) == QLatin1String("L"))
        return false;
    // The threshold is in forints, whatever the invoice's currency.
    const double afa = InvoiceKind::of(h).forintVat(h);
    if (std::fabs(afa) >= settings().kotelezo_afa_hatar)
        return true;
    if (h.text(QStringLiteral("nav_status")).startsWith(QStringLiteral("Beküldve,OK")))
        return false;
    // Printing closes the invoice, and closing is where it is reported.
    return ReportingRules::kotelezo_bekuldeni(h.text(QStringLiteral("AVKOD")), QString(), h.date(QStringLiteral("DATUM")), afa);
}

QString InvoicePrint::mustCloseFirstText(const db::Dataset& h)
{
    // The same threshold test as mustCloseFirst, so the text names the reason that blocked the
    // print.
    if (std::fabs(InvoiceKind::of(h).forintVat(h)) >= settings().kotelezo_afa_hatar)
        return QStringLiteral("Nagyértékű számla. Előbb le kell zárni.");
    // A small invoice is held back because it must be reported, not because of its value.
    return QStringLiteral("A számlát be kell küldeni az adóhatóságnak. Előbb le kell zárni és be kell küldeni.");
}

// POTL_FT is the count of prints made and is cut to an int for the label. SOR3 is never written.
QVariantMap InvoicePrint::appendPrintRow(const db::Dataset& h, bool preview)
{
    const QString title = InvoiceKind::of(h).foreignCurrency ? QStringLiteral("Számla/Invoice") : QStringLiteral("Számla");
    const AppSettings& s = settings();
    const CopyLabel label = copyLabel(s.leporello, s.peldanysz, int(h.number(QStringLiteral("POTL_FT"))));
    QVariantMap row;
    row.insert(QStringLiteral("SOR1"), label.sor1);
    row.insert(QStringLiteral("SOR2"), s.kellkeses ? s.k_szoveg : QString());
    row.insert(QStringLiteral("SOR4"), s.kellszoveg ? s.sz_szoveg : QString());
    row.insert(QStringLiteral("SOR5"), preview ? QStringLiteral("Nyomtatási kép") : title);
    row.insert(QStringLiteral("SOR6"), label.sor6);
    row.insert(QStringLiteral("SOR7"), stornoLine(h.text(QStringLiteral("STORNO"))));

    auto& database = db::Database::instance();
    // The row is committed on its own, before any layout or printer step, so a print that fails
    // later still leaves it.
    db::Transaction tx;
    database.exec(QStringLiteral("INSERT INTO ptabla (SOR1, SOR2, SOR4, SOR5, SOR6, SOR7) VALUES (?, ?, ?, ?, ?, ?)"),
                  {row.value(QStringLiteral("SOR1")),
                   row.value(QStringLiteral("SOR2")),
                   row.value(QStringLiteral("SOR4")),
                   row.value(QStringLiteral("SOR5")),
                   row.value(QStringLiteral("SOR6")),
                   row.value(QStringLiteral("SOR7"))});
    tx.commit();
    return row;
}

QString InvoicePrint::layoutPath(const InvoiceKind& kind)
{
    // The bilingual foreign-currency layout is a file of the working directory, read
    // afresh at every print; the forint layout is built into the program.
    return kind.foreignCurrency ? platform::workPath(QStringLiteral("szamla_en.lrf"))
                                : QStringLiteral(":/forms/Teladasok_szamla.lrf");
}

// The row sources are locals whose addresses go to the report; they stay alive until r.prepare()
// has read them, which is why the whole fill happens in this one function.
std::shared_ptr<const report::PreparedReport> InvoicePrint::prepare(const db::Dataset& header, const db::Dataset& items,
                                                                    const QVariantMap& printRow)
{
    report::Report r;
    const InvoiceKind& kind = InvoiceKind::of(header);
    r.load(layoutPath(kind));

    db::Dataset system(QStringLiteral("system"));
    system.open();
    // Only the first system row reaches the layout, and it is also the fallback for the bank text
    // below.
    system.first();

    const auto brutto = [](const db::FieldReader& h) {
        return figures::sum(h.number(QStringLiteral("SZAMLFT")), h.number(QStringLiteral("AFA_ERTEK")));
    };
    // Each forint column converts with the rate the invoice kind reads from the same row.
    const auto inForints = [&kind](const char* column) {
        return [&kind, name = QString::fromLatin1(column)](const db::FieldReader& h) {
            return QVariant(figures::forint(h.number(name), kind.rate(h)));
        };
    };
    // CurrentOnly: only the row the header stands on is printed, so the caller positions the
    // header first.
    report::DatasetRowSource head(
        header,
        {{QStringLiteral("brutto_ertek"), [brutto](const db::FieldReader& h) { return QVariant(brutto(h)); }},
         {QStringLiteral("SZAMLFT_ft"), inForints("SZAMLFT")},
         {QStringLiteral("AFA_ERTEK_ft"), inForints("AFA_ERTEK")},
         {QStringLiteral("brutto_ertek_ft"),
          [&kind](const db::FieldReader& h) {
              return QVariant(
                  figures::forintGross(h.number(QStringLiteral("SZAMLFT")), h.number(QStringLiteral("AFA_ERTEK")), kind.rate(h)));
          }}},
        report::DatasetRowSource::Rows::CurrentOnly);
    // The line net is computed from EGYSEGAR and KESZLET, and the gross and cafa columns are
    // derived from it per line. Every row of the items dataset is printed, so the caller must have
    // it filtered to this invoice.
    auto ertek = [](const db::FieldReader& i) {
        return figures::lineNet(i.number(QStringLiteral("EGYSEGAR")), i.number(QStringLiteral("KESZLET")));
    };
    report::DatasetRowSource lines(
        items,
        {{QStringLiteral("ertek"), [ertek](const db::FieldReader& i) { return QVariant(ertek(i)); }},
         {QStringLiteral("brutto_ertek"),
          [ertek](const db::FieldReader& i) { return QVariant(figures::gross(ertek(i), i.number(QStringLiteral("AFA")))); }},
         {QStringLiteral("cafa"),
          [](const db::FieldReader& i) { return QVariant(InvoiceRegister::cafa(i.number(QStringLiteral("AFA")))); }}});
    report::DatasetRowSource issuer(system, {}, report::DatasetRowSource::Rows::CurrentOnly);
    report::MapRowSource print({printRow}, ptablaFields());
    r.setSource(QStringLiteral("table1"), &head);
    r.setSource(QStringLiteral("table2"), &lines);
    r.setSource(QStringLiteral("system"), &issuer);
    r.setSource(QStringLiteral("ptabla"), &print);

    const AppSettings& s = settings();
    setText(r, QStringLiteral("azaz"), azaz(header.number(QStringLiteral("MINDOSSZESEN"))));
    setText(r, QStringLiteral("labsor"), s.lablec_sor);
    fillLogo(r);
    const QString bank = header.text(QStringLiteral("bank"));
    // The header's bank wins; an empty one falls back to the system row, if there is one.
    setText(r, QStringLiteral("Memobank"), bank.isEmpty() && !system.isEmpty() ? system.text(QStringLiteral("BANK")) : bank);
    setText(r, QStringLiteral("Memo70"), s.aktho);
    return r.prepare();
}

// On any exception the edit is dropped and the header is read again, so it shows the stored
// POTL_FT and LEZARVA. The exception is then rethrown with the transaction left uncommitted.
void InvoicePrint::countPrint(db::Dataset& header)
{
    try {
        db::Transaction tx;
        header.edit();
        header.setValue(QStringLiteral("POTL_FT"), header.number(QStringLiteral("POTL_FT")) + 1);
        header.setValue(QStringLiteral("LEZARVA"), QStringLiteral("L"));
        InvoiceRegister::applyDerived(header); // every header the register posts stores them
        header.post();
        tx.commit();
    } catch (...) {
        if (header.isEditing())
            header.cancel();
        header.refresh();
        throw;
    }
}

namespace {
// The print row and the filled layout; a missing layout or a failed write says why.
platform::Outcome prepared(const std::function<void()>& f)
{
    // Only AppError becomes a failed outcome; any other exception passes on to the caller.
    try {
        f();
        return {};
    } catch (const AppError& e) { // the layout's or the database's
        return platform::Outcome::failed(e.message());
    }
}
} // namespace

platform::Outcome InvoicePrint::print(db::Dataset& header, const db::Dataset& items, const Printer& printer)
{
    // An empty header gives a refusal with no message.
    if (header.isEmpty())
        return platform::Outcome::refused();
    if (mustCloseFirst(header))
        return platform::Outcome::refused(mustCloseFirstText(header));
    std::shared_ptr<const report::PreparedReport> rep;
    if (platform::Outcome o = prepared([&] { rep = prepare(header, items, appendPrintRow(header, false)); }); !o)
        return o;
    // When the callback says the pages did not go out, nothing is counted, but the committed print
    // row stays.
    if (!printer(*rep))
        return platform::Outcome::refused();
    try {
        // Counting can fail only after the pages went out, so its message says the invoice is
        // printed but the count and closing did not change.
        countPrint(header);
    } catch (const db::DbError& e) {
        return platform::Outcome::failed(QStringLiteral("A számla kinyomtatva, de a nyomtatás rögzítése nem sikerült: "
                                                        "a példányszám és a lezárás nem változott.\r%1")
                                             .arg(e.message()));
    }
    return {};
}

std::shared_ptr<const report::PreparedReport> InvoicePrint::preview(const db::Dataset& header, const db::Dataset& items,
                                                                    platform::Outcome* told)
{
    // Preview has no close-first guard and never counts a print.
    if (header.isEmpty())
        return {};
    std::shared_ptr<const report::PreparedReport> rep;
    const platform::Outcome o = prepared([&] { rep = prepare(header, items, appendPrintRow(header, true)); });
    // told is optional; success or failure is written there whether or not the report came out.
    if (told)
        *told = o;
    return o ? rep : nullptr;
}
