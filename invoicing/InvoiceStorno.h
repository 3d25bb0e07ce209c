#pragma once
#include "core/platform/Outcome.h"
#include "invoicing/InvoiceEditMode.h"
#include <QDate>
#include <QString>
#include <functional>

namespace db {
class Dataset;
class FieldReader;
} // namespace db
struct InvoiceKind;

// The values the storno dialog shows, filled by the register before it is shown.
struct StornoView {
    QString kod_hosszu; // the cancelled invoice's long number (a storno's own on a date change)
    QString RENDMOD;
    QString FIZMOD;
    QDate TELJ_DAT;
    QDate DATUM;
    QDate FIZ_HAT;
    QString AVNEV1, AVNEV2, AVCIM, AVIRSZAM, AVVAROS;
    QString devizakod;
    double arfolyam = 1;
    double netto = 0; // net and VAT with the sign reversed
    double afa = 0;
    QDate stornoKelte; // the issue date offered for the storno

    // "%9.2N": two decimals, groups of three, at least nine characters.
    static QString amount(double v);
    QString brutto() const; // net + VAT, then " [" currency "]"
    bool showForint() const { return arfolyam != 1.0; }
    QString nettoFt() const;
    QString afaFt() const;
    QString bruttoFt() const; // then " [HUF]"
};

// Storno of an invoice of one register: a new invoice of the same buyer and the same lines
// with negated quantities, whose STORNO holds the long number of the invoice it cancels;
// and the date change of a storno invoice. Works on the register's header data set (its
// current row is the invoice); between begin...() and confirm...() / cancel() the register
// shows the storno dialog, and shows what the outcomes tell. Each confirmed operation is one
// transaction. The kind (tables,
// long-number suffix, currency) is that of the header data set's table.
class InvoiceStorno {
public:
    // The short report status of a send record ("Nincs", "Rendben", or the state, a
    // carriage return and the authority's message), read fresh when asked.
    using ReportStatus = std::function<QString(const QString& key)>;

    // `customers`: the customer register the storno's buyer is found in (left standing on it).
    InvoiceStorno(db::Dataset& headers, InvoiceEditMode& mode, db::Dataset& customers);
    // A storno header or date change still pending is dropped.
    ~InvoiceStorno();
    InvoiceStorno(const InvoiceStorno&) = delete;
    InvoiceStorno& operator=(const InvoiceStorno&) = delete;

    // The refusals for the current invoice, each followed by a carriage return; empty when
    // it may be cancelled.
    QString refusals(const ReportStatus& status) const;
    // Up to the dialog: refusals (shown together), the work files, the storno header appended
    // in insert state. Refused when there is nothing to show.
    platform::Outcome begin(const ReportStatus& status);
    // "Javítja" on an open storno invoice: only its issue date can change.
    platform::Outcome beginDateChange();

    // The dialog was confirmed with this issue date. A new storno: the item dialog's finishing
    // step without the dialog, the date, then header and items saved together. A date change:
    // the date of the header and its items. Then the date warning. Refused when nothing was saved.
    platform::Outcome confirm(const QDate& datum);
    // The dialog was cancelled: the storno header or the date change is dropped.
    void cancel();

    const StornoView& view() const { return view_; }

    // KOD of the header whose STORNO is exactly this long number; empty when none (an empty
    // long number matches nothing).
    static QString cancelledBy(const InvoiceKind& kind, const QString& kodHosszu);
    // The dialog's work file: the lines of invoice `kod`, quantities negated, dated `datum`.
    static void tetelbeolv_storno(const InvoiceKind& kind, const QString& kod, const QDate& datum);
    // The issue date of a storno invoice into its item rows (inside the caller's transaction).
    static void tetelki_storno_mod(const InvoiceKind& kind, const QString& kod, const QDate& datum);

private:
    enum class Pending { None, Storno, DateChange };
    // The long number a storno refers to; an older invoice without one gets it from its number.
    QString longNumberOf(const db::FieldReader& header) const;
    void fillView(bool ownInvoice);
    platform::Outcome confirmStorno(const QDate& datum);
    platform::Outcome confirmDateChange(const QDate& datum);
    void dropPending();
    // Drops what is pending and returns to the invoice the operation began on.
    void abandon(qint64 returnTo);
    platform::Outcome failed(const std::exception& e, qint64 returnTo);

    db::Dataset& headers_;
    InvoiceEditMode& mode_;
    db::Dataset& customers_;
    const InvoiceKind& kind_;
    StornoView view_;
    Pending pending_ = Pending::None;
    qint64 sourceId_ = -1;
};
