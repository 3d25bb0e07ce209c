/*
 * Cancels an invoice of one register by appending a new header in insert state that repeats the
 * buyer and, through the item work file, the lines with negated quantities, and whose STORNO holds
 * the cancelled invoice's long number; it also changes the issue date of an open invoice. Each
 * begin step checks, fills the dialog's view and work file and sets `pending_`, which records what
 * the shared header data set holds so that cancel, a failure or the destructor drops only that.
 * Confirm dispatches on `pending_`; header and items are then written together, and a failure
 * returns the register to the invoice the operation began on.
 */
#include "invoicing/InvoiceStorno.h"
#include "invoicing/ReportState.h"
#include "core/routines/NumberText.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/platform/Clock.h"
#include "core/platform/ShowErrors.h"
#include "invoicing/InvoiceDateCheck.h"
#include "invoicing/InvoiceFigures.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoiceNumbering.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ItemEntry.h"
#include "invoicing/ItemWorkFile.h"

// Pads with spaces on the left to nine characters; a longer text is kept whole.
QString StornoView::amount(double v) { return numbertext::amount(v).rightJustified(9); }

QString StornoView::brutto() const
{
    // The gross in the invoice's own currency, from the already negated net and VAT.
    return amount(figures::sum(netto, afa)) + QStringLiteral(" [") + devizakod + QLatin1Char(']');
}

// For a forint invoice `arfolyam` is 1, so these equal the currency figures and `showForint()`
// hides them.
QString StornoView::nettoFt() const { return amount(figures::forint(netto, arfolyam)); }
QString StornoView::afaFt() const { return amount(figures::forint(afa, arfolyam)); }
QString StornoView::bruttoFt() const { return amount(figures::forintGross(netto, afa, arfolyam)) + QStringLiteral(" [HUF]"); }

InvoiceStorno::InvoiceStorno(db::Dataset& headers, InvoiceEditMode& mode, db::Dataset& customers)
    : headers_(headers), mode_(mode), customers_(customers), kind_(InvoiceKind::of(headers))
{
}

InvoiceStorno::~InvoiceStorno() { dropPending(); }

// The dataset is cancelled only while something of this object is pending; `pending_` is cleared
// right after each post, so a posted row or another caller's edit is never cancelled here.
void InvoiceStorno::dropPending()
{
    if (pending_ != Pending::None && headers_.isEditing())
        headers_.cancel();
    pending_ = Pending::None;
}

QString InvoiceStorno::cancelledBy(const InvoiceKind& kind, const QString& kodHosszu)
{
    // Older invoices have no long number; nothing can have cancelled them by it.
    if (kodHosszu.isEmpty())
        return {};
    // If several stornos carry the same long number, the one with the lowest id is named.
    return db::Database::instance()
        .scalar(QStringLiteral("SELECT KOD FROM \"%1\" WHERE STORNO = ? ORDER BY id LIMIT 1").arg(kind.headerTable), {kodHosszu})
        .toString();
}

QString InvoiceStorno::refusals(const ReportStatus& status) const
{
    QString text;
    // Only an invoice marked "L" in LEZARVA may be cancelled; each refusal ends in a carriage
    // return so they can be shown together.
    if (headers_.text(QStringLiteral("LEZARVA")) != QLatin1String("L"))
        text += QStringLiteral("Le nem zárt számlát nem lehet sztornózni.\r");
    // Uses the long number computed from KOD for an older invoice, the same text `begin` stores in
    // the storno's STORNO, so a storno of such an invoice is still found.
    const QString by = cancelledBy(kind_, longNumberOf(headers_));
    if (!by.isEmpty())
        text += QStringLiteral("Ez a számla már sztornózott a ") + by + QStringLiteral(" bizonylattal.\r");
    // An invoice whose report is not settled is not cancelled, whatever its currency: the
    // storno would be reported against an invoice the authority may still refuse.
    if (status) {
        const QString state = status(kind_.sendKey(headers_.text(QStringLiteral("KOD"))));
        // "Nincs" (no send record) and "Rendben" let the storno through; any other state is
        // appended with the authority's text.
        if (state != QLatin1String("Rendben") && state != QLatin1String("Nincs"))
            text += QStringLiteral("Rendezetlen NAV státuszú a sztornózandó számla. \r") + state + QLatin1Char('\r');
    }
    return text;
}

QString InvoiceStorno::longNumberOf(const db::FieldReader& h) const
{
    const QString l = h.text(QStringLiteral("kod_hosszu"));
    // An invoice with no stored long number gets one built from KOD, the site code and the kind's
    // code.
    return l.isEmpty() ? InvoiceNumbering::longNumber(h.text(QStringLiteral("KOD")), settings().telephelykod, kind_.code) : l;
}

// `ownInvoice` is true on a date change: the offered date is then the invoice's own DATUM instead
// of today.
void InvoiceStorno::fillView(bool ownInvoice)
{
    const db::Dataset& h = headers_;
    view_ = {};
    view_.kod_hosszu = longNumberOf(h);
    view_.RENDMOD = h.text(QStringLiteral("RENDMOD"));
    view_.FIZMOD = h.text(QStringLiteral("FIZMOD"));
    view_.TELJ_DAT = h.date(QStringLiteral("TELJ_DAT"));
    view_.DATUM = h.date(QStringLiteral("DATUM"));
    view_.FIZ_HAT = h.date(QStringLiteral("FIZ_HAT"));
    view_.AVNEV1 = h.text(QStringLiteral("AVNEV1"));
    view_.AVNEV2 = h.text(QStringLiteral("AVNEV2"));
    view_.AVCIM = h.text(QStringLiteral("AVCIM"));
    view_.AVIRSZAM = h.text(QStringLiteral("AVIRSZAM"));
    view_.AVVAROS = h.text(QStringLiteral("AVVAROS"));
    // Signs reversed for display, e.g. a SZAMLFT of 10000 shows as a net of -10000.
    view_.netto = -h.number(QStringLiteral("SZAMLFT"));
    view_.afa = -h.number(QStringLiteral("AFA_ERTEK"));
    view_.devizakod = QStringLiteral("HUF");
    view_.arfolyam = 1;
    // A forint register keeps "HUF" and a rate of 1.
    if (kind_.foreignCurrency) {
        view_.devizakod = h.text(QStringLiteral("devizakod"));
        view_.arfolyam = kind_.rate(h);
    }
    view_.stornoKelte = ownInvoice ? view_.DATUM : platform::clock().today();
}

platform::Outcome InvoiceStorno::begin(const ReportStatus& status)
{
    // Refused without a message while the data set is already editing or has no invoice.
    if (headers_.isEditing() || headers_.isEmpty())
        return platform::Outcome::refused();
    // The storno mode is set before the date fetch and the checks, which are given `mode_`.
    mode_ = InvoiceEditMode::NewStorno;
    InvoiceDateCheck::fodatumok_get(headers_, mode_);
    const QString refused = refusals(status);
    if (!refused.isEmpty())
        return platform::Outcome::refused(refused);
    // The row to return to when the storno is abandoned or fails.
    sourceId_ = headers_.currentId();
    // Copied before `append` moves the data set off the source invoice.
    const db::Record src = headers_.currentRecord();
    const QString srcKod = src.text(QStringLiteral("KOD"));
    fillView(false);

    // The lines go into the item work file with negated quantities; the finishing step
    // and the item writing take them from there.
    QVector<WorkItem> rows = InvoiceRegister::itemsOf(kind_, srcKod);
    // E.g. a quantity of 3 becomes -3, dated with the source invoice's issue date.
    for (WorkItem& w : rows) {
        w.DATUM = src.date(QStringLiteral("DATUM"));
        w.KESZLET = -w.KESZLET;
    }
    ItemWorkFile::write(rows, srcKod, true);

    // A numbering failure returns before any header is appended, so nothing is pending.
    const auto num = InvoiceNumbering::nextFor(headers_, kind_.headerTable, settings().aktev);
    if (!num.ok())
        return platform::Outcome::failed(num.error);
    const QDate today = platform::clock().today();
    headers_.append();
    // Set at once after `append`, so any later refusal, failure or cancel drops the inserted
    // header.
    pending_ = Pending::Storno;
    headers_.setValue(QStringLiteral("KOD"), num.kod);
    for (const char* f : {"AVKOD", "FIZMOD", "AVNEV1", "AVNEV2", "AVCIM", "AVIRSZAM", "AVVAROS"})
        headers_.setValue(QString::fromLatin1(f), src.value(QString::fromLatin1(f)));
    // EGYEDIVEVO is written only in a forint register.
    if (!kind_.foreignCurrency)
        headers_.setValue(QStringLiteral("EGYEDIVEVO"), true);
    headers_.setValue(QStringLiteral("DATUM"), today);
    headers_.setValue(QStringLiteral("FIZ_HAT"), today);
    headers_.setValue(QStringLiteral("TELJ_DAT"), today);
    // This link is what `cancelledBy` finds, so a second storno of the same invoice is refused.
    headers_.setValue(QStringLiteral("STORNO"), view_.kod_hosszu);
    headers_.setValue(QStringLiteral("devizakod"), view_.devizakod);
    headers_.setValue(QStringLiteral("arfolyam"), view_.arfolyam);
    headers_.setValue(QStringLiteral("kod_hosszu"), InvoiceNumbering::longNumber(num.kod, settings().telephelykod, kind_.code));
    // The dialog's work file, dated today.
    tetelbeolv_storno(kind_, srcKod, today);
    return {};
}

platform::Outcome InvoiceStorno::confirm(const QDate& datum)
{
    switch (pending_) {
    case Pending::Storno:
        return confirmStorno(datum);
    case Pending::DateChange:
        return confirmDateChange(datum);
    case Pending::None:
        break;
    }
    // Nothing pending (e.g. a second confirm) is refused without a message.
    return platform::Outcome::refused();
}

platform::Outcome InvoiceStorno::confirmStorno(const QDate& datum)
{
    // Collects the finishing step's messages so they are returned together with the save's result
    // or the date warning.
    platform::Outcome o;
    try {
        // The item dialog's finishing step, without the dialog: totals, the buyer from the
        // customer register (found by the header's buyer code), the reporting mark.
        ItemEntry entry(&headers_, mode_);
        entry.load();
        // Not in New mode, so the buyer is looked up in `customers` by the header's AVKOD.
        entry.activate(customers_);
        o = entry.finish();
        if (!o) {
            // The step says why it refused; nothing is saved, as on a cancel.
            abandon(sourceId_);
            return o;
        }
        // Writes the finished lines to the work file; if that throws, the entry marks the edit
        // cancelled and the exception reaches the catch below.
        entry.close();
        // The date confirmed in the dialog replaces the today set in `begin`.
        headers_.setValue(QStringLiteral("DATUM"), datum);
        InvoiceRegister::applyDerived(headers_);
        const QString kod = headers_.text(QStringLiteral("KOD"));
        const QString avkod = headers_.text(QStringLiteral("AVKOD"));
        db::Transaction tx;
        headers_.post();
        // Cleared right after post so a later `dropPending` cannot cancel the posted row.
        pending_ = Pending::None;
        InvoiceRegister::tetelki(kind_, kod, avkod, datum);
        tx.commit();
    } catch (const std::exception& e) {
        // Earlier messages in `o` are kept in front of the failure text.
        return o += failed(e, sourceId_);
    }
    return o += InvoiceDateCheck::szamla_kelte_ell(datum, InvoiceEditMode::NewStorno);
}

void InvoiceStorno::cancel() { dropPending(); }

// Refresh reloads the headers and moveToId brings the register back onto the source invoice.
void InvoiceStorno::abandon(qint64 returnTo)
{
    dropPending();
    headers_.refresh();
    headers_.moveToId(returnTo);
}

platform::Outcome InvoiceStorno::failed(const std::exception& e, qint64 returnTo)
{
    abandon(returnTo);
    return platform::Outcome::failed(QStringLiteral("A sztornó számla mentése nem sikerült, az adatok a mentés előtti "
                                                    "állapotban maradtak.\r%1")
                                         .arg(platform::errorText(e)));
}

// Allowed only on an invoice not yet closed whose report state permits editing.
platform::Outcome InvoiceStorno::beginDateChange()
{
    if (headers_.isEditing() || headers_.isEmpty())
        return platform::Outcome::refused();
    if (headers_.text(QStringLiteral("LEZARVA")) == QLatin1String("L"))
        return platform::Outcome::refused(QStringLiteral("A számla lezárva, nem módosítható."));
    if (const QString refusal = ReportState::editRefusal(kind_, headers_.text(QStringLiteral("KOD"))); !refusal.isEmpty())
        return platform::Outcome::refused(refusal);
    mode_ = InvoiceEditMode::Modify;
    InvoiceDateCheck::fodatumok_get(headers_, mode_);
    sourceId_ = headers_.currentId();
    fillView(true);
    // Fills the dialog's work file from this invoice's lines, dated with its own issue date.
    tetelbeolv_storno(kind_, headers_.text(QStringLiteral("KOD")), view_.DATUM);
    // The header enters edit state only after the work file is written; `pending_` follows so
    // cancel drops the edit.
    headers_.edit();
    pending_ = Pending::DateChange;
    return {};
}

// Only DATUM changes: in the header by post, in the item rows by one UPDATE on KOD.
platform::Outcome InvoiceStorno::confirmDateChange(const QDate& datum)
{
    try {
        const QString kod = headers_.text(QStringLiteral("KOD"));
        db::Transaction tx;
        headers_.setValue(QStringLiteral("DATUM"), datum);
        headers_.post();
        pending_ = Pending::None;
        tetelki_storno_mod(kind_, kod, datum);
        tx.commit();
    } catch (const std::exception& e) {
        return failed(e, sourceId_);
    }
    return InvoiceDateCheck::szamla_kelte_ell(datum, InvoiceEditMode::Modify);
}

void InvoiceStorno::tetelbeolv_storno(const InvoiceKind& kind, const QString& kod, const QDate& datum)
{
    QVector<WorkItem> rows = InvoiceRegister::itemsOf(kind, kod);
    for (WorkItem& w : rows) {
        w.KESZLET = -w.KESZLET;
        w.DATUM = datum;
    }
    ItemWorkFile::writeStorno(rows);
}

void InvoiceStorno::tetelki_storno_mod(const InvoiceKind& kind, const QString& kod, const QDate& datum)
{
    // The item table stores its date either as the date text or in the database's date form, as
    // the kind says.
    const QVariant d = kind.itemDateAsText ? QVariant(InvoiceDateCheck::dateText(datum)) : db::toStorage(datum);
    db::Database::instance().exec(QStringLiteral("UPDATE \"%1\" SET DATUM = ? WHERE KOD = ?").arg(kind.itemTable), {d, kod});
}
