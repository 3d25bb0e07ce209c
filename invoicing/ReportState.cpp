/*
 * Tracks how far an invoice has got in being sent to the tax authority. The state is stored as
 * text in the send record table and mirrored by marks on the invoice's header row. A send key
 * holds the invoice number before a slash and the kind's code after it. The record is found by the
 * whole key, and the header by the number in that kind's header table. The set methods and reopen
 * go through change, which updates record and header in one transaction. fix and closeMarked write
 * their own fields inside a transaction of their own.
 */
#include "invoicing/ReportState.h"
#include "core/db/Database.h"
#include "core/platform/Clock.h"
#include "core/routines/Routines.h"
#include "invoicing/InvoiceKind.h"

// The header status text used while a send's result is unknown; setSent writes it.
const QString ReportState::kHeaderUnknown = QStringLiteral("Ellenőrzés alatt");

namespace {

using State = ReportState::State;

struct Names {
    State state;
    const char* stored;
    const char* described;
};
// Open is stored as an empty text, and parse maps any unmatched text to Open as well. A missing
// record, read as an empty text, therefore counts as open.
const Names kNames[] = {
    {State::Open, "", "nyitott"},
    {State::Closed, "lezárva", "lezárva, beküldésre vár"},
    {State::Sent, "elküldve", "ellenőrzés alatt: a beküldés eredménye még nem ismert"},
    {State::Accepted, "befogadva", "a NAV befogadta, a feldolgozás eredménye még nem ismert"},
    {State::Done, "kész", "rendben beküldve"},
    {State::Rejected, "elutasítva", "a NAV elutasította"},
};

// For a key "A/B", kodOf gives A, and kindOf looks up the kind whose code is B after trimming.
QString kodOf(const QString& key) { return key.section(QLatin1Char('/'), 0, 0); }
const InvoiceKind& kindOf(const QString& key) { return InvoiceKind::ofCode(key.section(QLatin1Char('/'), 1).trimmed()); }
QString now() { return dateTimeText(platform::clock().now()); }

void record(const QString& key, const QString& assignments, QVariantList params)
{
    // The key is appended last because it binds the trailing szamlaszam placeholder, which comes
    // after those of the assignments.
    params << key;
    db::Database::instance().exec(
        QStringLiteral("UPDATE nav_online_szamlak SET ") + assignments + QStringLiteral(" WHERE szamlaszam = ?"), params);
}

void header(const QString& key, const QString& assignments, QVariantList params)
{
    // Only the number part of the key binds KOD, and the table is the header table of the key's
    // kind.
    params << kodOf(key);
    db::Database::instance().exec(QStringLiteral("UPDATE \"%1\" SET ").arg(kindOf(key).headerTable) + assignments
                                      + QStringLiteral(" WHERE KOD = ?"),
                                  params);
}

// The record's state and the header's mark change together or not at all.
void change(const QString& key, State s, const QString& headerAssignments, const QVariantList& headerParams,
            const QString& recordAssignments = {}, const QVariantList& recordParams = {})
{
    db::Transaction tx;
    // The state assignment always comes first, so its value leads the parameters, followed by any
    // extra record fields with their values in the same order.
    QString assignments = QStringLiteral("allapot = ?");
    QVariantList params{ReportState::stored(s)};
    if (!recordAssignments.isEmpty()) {
        assignments += QStringLiteral(", ") + recordAssignments;
        params << recordParams;
    }
    record(key, assignments, params);
    header(key, headerAssignments, headerParams);
    tx.commit();
}

} // namespace

ReportState::State ReportState::parse(const QString& s)
{
    for (const Names& n : kNames)
        if (s == QString::fromUtf8(n.stored))
            return n.state;
    return State::Open;
}

QString ReportState::stored(State s)
{
    for (const Names& n : kNames)
        if (n.state == s)
            return QString::fromUtf8(n.stored);
    return {};
}

QString ReportState::describe(State s)
{
    for (const Names& n : kNames)
        if (n.state == s)
            return QString::fromUtf8(n.described);
    return {};
}

ReportState::State ReportState::ofKey(const QString& key)
{
    // When several records share the key, the one with the lowest id decides the state.
    return parse(
        db::Database::instance()
            .scalar(QStringLiteral("SELECT allapot FROM nav_online_szamlak WHERE szamlaszam = ? ORDER BY id LIMIT 1"), {key})
            .toString());
}

ReportState::State ReportState::of(const InvoiceKind& kind, const QString& kod) { return ofKey(kind.sendKey(kod)); }

QString ReportState::editRefusal(const InvoiceKind& kind, const QString& kod)
{
    const State s = of(kind, kod);
    if (editable(s))
        return {};
    return QStringLiteral("A számla nem módosítható: az adóhatósági beküldése %1.").arg(describe(s));
}

void ReportState::fix(const InvoiceKind& kind, const QString& kod, const Fixed& f)
{
    const QString key = kind.sendKey(kod);
    const QString t = now();
    db::Transaction tx;
    // This attempt's outcome alone counts: nothing of an earlier, refused one may be read as it.
    record(key,
           QStringLiteral("allapot = ?, dokumentum = ?, crcszam = ?, bekuldes_azonosito = ?, szamla_valid = 'Valid', "
                          "lezaras_idopontja = ?, tranzakction_id = '', result_kod = '', result_message = '', "
                          "kuldes_ideje = '', kuldo_felhasznalo = ''"),
           {stored(State::Closed), f.document, f.crc, f.requestId, f.closedAt});
    // The header's closing date is the time of this call, while the record keeps the closing time
    // passed in f.
    header(key, QStringLiteral("LEZARVA = 'L', nav_status = 'Nyomtatható', lezar_dat = ?, szamla_valid = 'Helyes'"), {t});
    tx.commit();
}

void ReportState::closeMarked(const InvoiceKind& kind, const QString& kod, const Fixed& f)
{
    const QString key = kind.sendKey(kod);
    db::Transaction tx;
    // Unlike fix, this leaves the record's state and send fields unchanged and writes only the
    // document, the checksum and the closing time.
    record(key, QStringLiteral("dokumentum = ?, crcszam = ?, lezaras_idopontja = ?"), {f.document, f.crc, f.closedAt});
    // The header is marked valid only when a document was produced.
    if (f.document.isEmpty())
        header(key, QStringLiteral("LEZARVA = 'L', lezar_dat = ?"), {now()});
    else
        header(key, QStringLiteral("LEZARVA = 'L', lezar_dat = ?, szamla_valid = 'Helyes'"), {now()});
    tx.commit();
}

void ReportState::setSent(const QString& key, const QString& serverTime, const QString& login)
{
    change(key,
           State::Sent,
           QStringLiteral("LEZARVA = 'L', nav_status = ?"),
           {kHeaderUnknown},
           QStringLiteral("kuldes_ideje = ?, kuldo_felhasznalo = ?"),
           {serverTime, login});
}

void ReportState::setClosed(const QString& key)
{
    change(key, State::Closed, QStringLiteral("LEZARVA = 'L', nav_status = 'Nyomtatható'"), {});
}

void ReportState::setAccepted(const QString& key)
{
    change(key, State::Accepted, QStringLiteral("LEZARVA = 'L', nav_status = 'Nyomtatható'"), {});
}

void ReportState::setDone(const QString& key, bool byHand)
{
    // A result entered by hand leaves LEZARVA and siker_bek as they are and tags both texts with
    // "(mfr)". Otherwise the header is also closed and gets the time of success.
    if (byHand) {
        change(key,
               State::Done,
               QStringLiteral("nav_status = 'Beküldve,OK (mfr)'"),
               {},
               QStringLiteral("result_kod = 'Rendben (mfr)'"),
               {});
        return;
    }
    change(key, State::Done, QStringLiteral("LEZARVA = 'L', nav_status = 'Beküldve,OK', siker_bek = ?"), {now()});
}

void ReportState::setRejected(const QString& key, const QString& state)
{
    // A rejection clears the header's closed mark and stores the given state text as the header
    // status.
    change(key, State::Rejected, QStringLiteral("LEZARVA = '', nav_status = ?"), {state});
}

void ReportState::reopen(const QString& key, bool keepHeaderClosed)
{
    // keepHeaderClosed decides whether LEZARVA is cleared; the status becomes "Hibás" in either
    // case.
    change(key,
           State::Open,
           keepHeaderClosed ? QStringLiteral("nav_status = 'Hibás'") : QStringLiteral("LEZARVA = '', nav_status = 'Hibás'"),
           {});
}
