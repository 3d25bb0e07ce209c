/*
 * Keeps one invoice kind's header dataset (Table1) and item dataset (Table2). Table2 is filtered
 * to the header's current KOD by followHeader, which runs on the header's currentChanged and reset
 * signals and remembers the applied KOD in itemsKod_. An edit goes through the item work file:
 * beginNew, beginCopy and beginModify fill that file and put Table1 into append or edit mode.
 * store then posts the header and rewrites the item rows from the file in one transaction, and
 * save and finishEdit turn its result into an outcome. applyDerived sets the printed VAT table,
 * paid flag and rounding or forint columns before a header is posted.
 */
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ReportState.h"
#include "core/base/Rounding.h"
#include "invoicing/InvoiceFigures.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include <QSqlError>
#include <utility>
#include "core/platform/Clock.h"
#include "core/platform/Outcome.h"
#include "core/platform/ShowErrors.h"
#include "invoicing/InvoiceDateCheck.h"
#include "invoicing/InvoiceNumbering.h"

InvoiceRegister::InvoiceRegister(QObject* parent) : InvoiceRegister(InvoiceKind::forint(), parent) {}

InvoiceRegister::InvoiceRegister(const InvoiceKind& kind, QObject* parent)
    : QObject(parent), Table1(new db::Dataset(kind.headerTable, this)), Table2(new db::Dataset(kind.itemTable, this)), kind_(kind)
{
    // Headers are ordered by KOD only when the kind asks for it; nextFor reads the last row of
    // this order.
    if (kind.orderedByKod)
        Table1->setOrder({QStringLiteral("KOD")});
    Table2->setOrder({QStringLiteral("KOD")});
    // Until followHeader runs, the items are filtered on an empty KOD.
    Table2->setCondition(QStringLiteral("KOD = ?"), {QString()});
    connect(Table1, &db::Dataset::currentChanged, this, &InvoiceRegister::followHeader);
    connect(Table1, &db::Dataset::reset, this, &InvoiceRegister::followHeader);
}

void InvoiceRegister::open()
{
    Table1->open();
    // Table2 opens only after last(), so the currentChanged fired by last() is ignored and the
    // explicit call below applies the filter once.
    Table1->last();
    Table2->open();
    followHeader();
}

void InvoiceRegister::refresh()
{
    Table1->refresh();
    // Clearing the remembered KOD makes followHeader apply the filter again, rereading the items
    // even when the KOD is unchanged.
    itemsKod_.clear();
    followHeader();
}

void InvoiceRegister::followHeader()
{
    // While the header is being typed, the items keep the filter of the invoice being edited.
    if (!Table2->isOpen() || Table1->isEditing())
        return;
    const QString kod = Table1->recordCount() > 0 ? Table1->text(QStringLiteral("KOD")) : QString();
    // A null KOD, meaning no headers, never returns early, so the empty filter is applied again on
    // each call.
    if (kod == itemsKod_ && !kod.isNull())
        return;
    itemsKod_ = kod.isNull() ? QStringLiteral("") : kod;
    Table2->setCondition(QStringLiteral("KOD = ?"), {itemsKod_});
}

bool InvoiceRegister::isStorno() const { return Table1->recordCount() > 0 && !Table1->text(QStringLiteral("STORNO")).isEmpty(); }

// Reads the rows straight from the item table, in insertion order (id) within the KOD; DATUM is
// left for the caller to set.
QVector<WorkItem> InvoiceRegister::itemsOf(const InvoiceKind& kind, const QString& kod)
{
    QVector<WorkItem> rows;
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT KOD, NEV, ITJ, AVKOD, SORSZAM, AFA, CIKKSZAM, EGYSEGAR, MEGYSEG, KESZLET "
                       "FROM \"%1\" WHERE KOD = ? ORDER BY KOD, id")
            .arg(kind.itemTable),
        {kod});
    while (db::nextRow(q)) {
        WorkItem w;
        w.KOD = q.value(0).toString();
        w.NEV = q.value(1).toString();
        w.ITJ = q.value(2).toString();
        w.AVKOD = q.value(3).toString();
        w.SORSZAM = q.value(4).toString();
        // AFA passes through roundHalfEven so the rate compares exactly in cafa.
        w.AFA = roundHalfEven(q.value(5).toDouble());
        w.CIKKSZAM = q.value(6).toString();
        w.EGYSEGAR = q.value(7).toDouble();
        w.MEGYSEG = q.value(8).toString();
        w.KESZLET = q.value(9).toDouble();
        rows.append(w);
    }
    return rows;
}

void InvoiceRegister::tetelbeolv()
{
    const QString kod = Table1->text(QStringLiteral("KOD"));
    const QDate datum = Table1->date(QStringLiteral("DATUM"));
    QVector<WorkItem> rows = itemsOf(kind_, kod);
    for (WorkItem& w : rows)
        w.DATUM = datum;
    ItemWorkFile::write(rows, kod, true);
}

void InvoiceRegister::tetelki(const InvoiceKind& kind, const QString& kod, const QString& avkod, const QDate& datum)
{
    auto& database = db::Database::instance();
    // Delete and inserts run in the caller's transaction (store); on their own they would leave an
    // invoice without items after a failed insert.
    database.exec(QStringLiteral("DELETE FROM \"%1\" WHERE KOD = ?").arg(kind.itemTable), {kod});
    const QVector<WorkItem> rows = ItemWorkFile::read();
    const QString sql =
        QStringLiteral("INSERT INTO \"%1\" (KOD, NEV, ITJ, AFA, CIKKSZAM, EGYSEGAR, MEGYSEG, KESZLET, AVKOD, DATUM, cafa) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(kind.itemTable);
    // One prepared statement for all lines.
    QSqlQuery q(database.handle());
    if (!q.prepare(sql))
        throw db::sqlError(q.lastError(), sql);
    // The kind decides whether the item date is stored as text or in the database's date form.
    const QVariant d = kind.itemDateAsText ? QVariant(InvoiceDateCheck::dateText(datum)) : db::toStorage(datum);
    for (const WorkItem& w : rows) {
        // A padding row that was never filled is no line of the invoice.
        if (w.isBlank() && w.KESZLET == 0)
            continue;
        // Every line goes under the saved header's number, whatever number its work row carries.
        // The foreign-currency items store their rate label; the forint ones derive it when read.
        const QVariant label = kind.foreignCurrency ? QVariant(cafa(w.AFA)) : QVariant();
        const QVariantList values = {kod, w.NEV, w.ITJ, w.AFA, w.CIKKSZAM, w.EGYSEGAR, w.MEGYSEG, w.KESZLET, avkod, d, label};
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        // A failed insert throws, which makes store roll back the whole save.
        if (!q.exec())
            throw db::sqlError(q.lastError(), sql);
    }
}

platform::Outcome InvoiceRegister::beginNew()
{
    saved_ = false;
    szerkesztesi_mod = InvoiceEditMode::New;
    copiedBuyer_.reset();
    if (!Table1->isOpen())
        open();
    // On a numbering failure nothing is appended and the register stays as it was.
    const auto num = InvoiceNumbering::nextFor(*Table1, kind_.headerTable, settings().aktev);
    if (!num.ok())
        return platform::Outcome::failed(num.error);
    appendHeader(num.kod);
    Table1->setValue(QStringLiteral("FIZMOD"), QStringLiteral("Készpénz"));
    if (kind_.foreignCurrency) {
        Table1->setValue(QStringLiteral("NYELV"), QStringLiteral("Angol"));
        Table1->setValue(QStringLiteral("ARFOLYAM"), 1.0);
        Table1->setValue(QStringLiteral("BANK"), settings().eubank);
        Table1->setValue(QStringLiteral("DEVIZAKOD"), QStringLiteral("EUR"));
    }
    try {
        // An empty work file under the new number; if it cannot be written, the appended header is
        // dropped again.
        ItemWorkFile::write({}, num.kod, true);
    } catch (const std::exception& e) {
        Table1->cancel();
        return platform::Outcome::failed(platform::errorText(e, platform::DbPrefix::Never));
    }
    return {};
}

platform::Outcome InvoiceRegister::beginCopy(db::Dataset& customers)
{
    saved_ = false;
    szerkesztesi_mod = InvoiceEditMode::New;
    copiedBuyer_.reset();
    if (!Table1->isOpen())
        open();
    if (Table1->recordCount() == 0)
        return platform::Outcome::refused(QStringLiteral("Nincs másolható számla."));
    const db::Record src = Table1->currentRecord();
    // The items are read before numbering, while Table1 still stands on the source invoice.
    const QVector<WorkItem> items = itemsOf(kind_, src.text(QStringLiteral("KOD")));
    const auto num = InvoiceNumbering::nextFor(*Table1, kind_.headerTable, settings().aktev);
    if (!num.ok())
        return platform::Outcome::failed(num.error);
    QVector<WorkItem> rows = items;
    for (WorkItem& w : rows)
        w.DATUM = src.date(QStringLiteral("DATUM"));
    try {
        // The work file keeps the source's KOD; tetelki later files the lines under the new
        // header's number. It is written before the header is appended, so a failure leaves Table1
        // untouched.
        ItemWorkFile::write(rows, src.text(QStringLiteral("KOD")), true);
    } catch (const std::exception& e) {
        return platform::Outcome::failed(platform::errorText(e, platform::DbPrefix::Never));
    }
    appendHeader(num.kod);
    for (const QString& f : kind_.copiedColumns)
        Table1->setValue(f, src.value(f));
    // The copy is never a storno, even when its source was one.
    Table1->setValue(QStringLiteral("STORNO"), QString());
    // The customer register stands on the buyer, so the item dialog finds it.
    if (!customers.isOpen())
        customers.open();
    // copiedBuyer_ stays empty when the buyer's code is not found.
    if (customers.locate(QStringLiteral("kod"), src.text(QStringLiteral("AVKOD")), settings().kereses_opciok))
        copiedBuyer_ = customers.currentRecord();
    return {};
}

// A header with the new number, marked as an individual buyer's, dated today.
void InvoiceRegister::appendHeader(const QString& kod)
{
    const QDate today = platform::clock().today();
    Table1->append();
    Table1->setValue(QStringLiteral("KOD"), kod);
    Table1->setValue(QStringLiteral("EGYEDIVEVO"), true);
    Table1->setValue(QStringLiteral("DATUM"), today);
    Table1->setValue(QStringLiteral("FIZ_HAT"), today);
    Table1->setValue(QStringLiteral("TELJ_DAT"), today);
    // For example, "2020-00001/BSZ" with no site code.
    Table1->setValue(QStringLiteral("kod_hosszu"), InvoiceNumbering::longNumber(kod, settings().telephelykod, kind_.code));
}

platform::Outcome InvoiceRegister::beginModify()
{
    saved_ = false;
    if (!Table1->isOpen())
        open();
    if (Table1->recordCount() == 0)
        return platform::Outcome::refused();
    // The checks run in order: closed, then the reporting state. Both refuse before the mode
    // changes.
    if (Table1->text(QStringLiteral("LEZARVA")) == QLatin1String("L"))
        return platform::Outcome::refused(QStringLiteral("A számla lezárva, nem módosítható."));
    // An invoice the authority may hold stays as it was sent, whatever its header says.
    if (const QString refusal = ReportState::editRefusal(kind_, Table1->text(QStringLiteral("KOD"))); !refusal.isEmpty())
        return platform::Outcome::refused(refusal);
    szerkesztesi_mod = InvoiceEditMode::Modify;
    copiedBuyer_.reset();
    // The dates are read before the storno test, so a storno invoice has its dates loaded even
    // though it is refused.
    InvoiceDateCheck::fodatumok_get(*Table1, szerkesztesi_mod);
    // A storno invoice changes only its date, through the storno dialog.
    if (isStorno())
        return platform::Outcome::refused();
    // finishEdit returns to this row after a failed save.
    editedId_ = Table1->currentId();
    try {
        // The work file is filled before Table1 enters edit mode, so a failure leaves the header
        // unedited.
        tetelbeolv();
    } catch (const std::exception& e) {
        return platform::Outcome::failed(platform::errorText(e, platform::DbPrefix::Never));
    }
    Table1->edit();
    return {};
}

std::optional<QString> InvoiceRegister::store()
{
    const bool modify = szerkesztesi_mod == InvoiceEditMode::Modify;
    db::Dataset::PendingEdit typed;
    try {
        db::Transaction tx;
        // A payment mode starting with 'K' counts as paid on the issue date.
        if (Table1->text(QStringLiteral("FIZMOD")).startsWith(QLatin1Char('K'))) {
            const QDate datum = Table1->date(QStringLiteral("DATUM"));
            Table1->setValue(QStringLiteral("TELJESITVE"), datum);
            Table1->setValue(kind_.paidTextColumn, InvoiceDateCheck::dateText(datum));
        }
        const QString kod = Table1->text(QStringLiteral("KOD"));
        // A new header got its long number in appendHeader, so the number is rebuilt here only for
        // a modified one.
        if (modify)
            Table1->setValue(QStringLiteral("kod_hosszu"),
                             InvoiceNumbering::longNumber(kod, settings().telephelykod, kind_.code));
        applyDerived(*Table1);
        const QString avkod = Table1->text(QStringLiteral("AVKOD"));
        const QDate datum = Table1->date(QStringLiteral("DATUM"));
        // The typed values are taken before post, so they can be restored if the item rewrite
        // fails after the header was posted.
        typed = Table1->pendingEdit();
        Table1->post();
        tetelki(kind_, kod, avkod, datum);
        tx.commit();
    } catch (const std::exception& e) {
        // Rolled back: the rows are read again and the header takes up its edit as typed.
        if (!Table1->isEditing()) {
            Table1->refresh();
            Table1->resumeEdit(typed);
        }
        return platform::errorText(e, platform::DbPrefix::Never);
    }
    saved_ = true;
    // The item rows were rewritten, so the filter is applied again to reread them.
    itemsKod_.clear();
    followHeader();
    return std::nullopt;
}

platform::Outcome InvoiceRegister::save()
{
    const std::optional<QString> failed = store();
    if (!failed)
        return {};
    // The edit is left open, so the user can retry.
    return platform::Outcome::failed(QStringLiteral("A számla mentése nem sikerült, az adatok a mentés előtti "
                                                    "állapotban maradtak.\r%1\rA beírt számla megmaradt: a hiba "
                                                    "elhárítása után a „Kész” gombbal újra menthető.")
                                         .arg(*failed));
}

platform::Outcome InvoiceRegister::finishEdit()
{
    // A cancelled edit is dropped and both tables are read again.
    if (szerkesztesi_mod == InvoiceEditMode::Cancelled) {
        saved_ = false;
        Table1->cancel();
        refresh();
        return platform::Outcome::refused();
    }
    // A save that already succeeded is not stored again; the flag is cleared either way.
    if (std::exchange(saved_, false))
        return {};
    const std::optional<QString> failed = store();
    saved_ = false;
    if (!failed)
        return {};
    // Nothing is left to save it again from: the edit goes.
    Table1->cancel();
    Table1->refresh();
    if (szerkesztesi_mod == InvoiceEditMode::Modify)
        Table1->moveToId(editedId_);
    itemsKod_.clear();
    followHeader();
    return platform::Outcome::failed(
        QStringLiteral("A számla mentése nem sikerült, az adatok a mentés előtti állapotban maradtak.\r%1").arg(*failed));
}

QString InvoiceRegister::cteljesitve(const db::FieldReader& r)
{
    const QDate paid = r.date(QStringLiteral("TELJESITVE"));
    // Paid means a valid TELJESITVE whose date text begins with '2', or a payment mode starting
    // with 'K'.
    const bool paidText = paid.isValid() && InvoiceDateCheck::dateText(paid).startsWith(QLatin1Char('2'));
    return paidText || r.text(QStringLiteral("FIZMOD")).startsWith(QLatin1Char('K')) ? QStringLiteral("F") : QString();
}

double InvoiceRegister::kerekites(const db::FieldReader& r)
{
    // Decimal arithmetic keeps the sum exact: 1003.4 + 270.9 − 1275 = −0.7, which rounds to −1.
    const Decimal brutto = Decimal::of(r.number(QStringLiteral("SZAMLFT"))) + Decimal::of(r.number(QStringLiteral("AFA_ERTEK")));
    return (brutto - Decimal::of(r.number(QStringLiteral("MINDOSSZESEN")))).rounded(0).toDouble();
}

QString InvoiceRegister::cafa(double afa)
{
    // Zero-rate lines carry the first three characters of the aktho setting; 5% has a leading
    // blank so every label is three characters wide. Any other rate gives an empty label.
    if (afa == 0)
        return settings().aktho.left(3);
    if (afa == 5)
        return QStringLiteral(" 5%");
    if (afa == 18)
        return QStringLiteral("18%");
    if (afa == 27)
        return QStringLiteral("27%");
    return {};
}

void InvoiceRegister::applyDerived(db::Dataset& h)
{
    // Each rate's VAT on its base, its gross the two added: the rows of the printed VAT table.
    const double a5 = h.number(QStringLiteral("ALAP5"));
    const double a18 = h.number(QStringLiteral("ALAP18"));
    const double a27 = h.number(QStringLiteral("ALAP27"));
    // Zero-rate lines have no VAT, so their gross equals their base.
    h.setValue(QStringLiteral("afa0"), 0.0);
    h.setValue(QStringLiteral("afa5"), figures::vat(a5, 5));
    h.setValue(QStringLiteral("afa18"), figures::vat(a18, 18));
    h.setValue(QStringLiteral("afa27"), figures::vat(a27, 27));
    h.setValue(QStringLiteral("ossz0"), h.number(QStringLiteral("ALAP0")));
    h.setValue(QStringLiteral("ossz5"), figures::gross(a5, 5));
    h.setValue(QStringLiteral("ossz18"), figures::gross(a18, 18));
    h.setValue(QStringLiteral("ossz27"), figures::gross(a27, 27));
    h.setValue(QStringLiteral("CTELJESITVE"), cteljesitve(h));
    // The kind is read from the header itself, not kind_, because InvoicePrint::countPrint calls
    // this for headers of either kind.
    const InvoiceKind& kind = InvoiceKind::of(h);
    if (!kind.foreignCurrency) {
        h.setValue(QStringLiteral("kerekites"), kerekites(h));
        return;
    }
    // A foreign-currency invoice has no cash rounding; it keeps its forint equivalents.
    const double rate = kind.rate(h);
    const double net = h.number(QStringLiteral("SZAMLFT"));
    const double vat = h.number(QStringLiteral("AFA_ERTEK"));
    h.setValue(QStringLiteral("brutto_ertek"), figures::sum(net, vat));
    h.setValue(QStringLiteral("szamlft_ft"), figures::forint(net, rate));
    h.setValue(QStringLiteral("afa_ertek_ft"), figures::forint(vat, rate));
    h.setValue(QStringLiteral("brutto_ertek_ft"), figures::forintGross(net, vat, rate));
}
