#include "reporting/NavSend.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/Clock.h"
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include "invoicing/ReportState.h"
#include "reporting/NavClient.h"
#include "reporting/NavSession.h"
#include "reporting/SzamlaXml.h"
#include "reporting/TFnavonline_indy.h"
#include <QDomDocument>
#include <QSqlQuery>
#include <QTimeZone>
#include <memory>

namespace {

using Kind = ReportOutcome::Kind;
using State = ReportState::State;

// Room around the authority's send time for the skew between its own servers (the one that
// answered the token request and the one that received the submission).
constexpr qint64 kClockSkewRoomSecs = 5 * 60;
// A send time read from our own clock may be off the authority's by hours (a wrong time zone,
// a wrong date): two days either side covers any such skew.
constexpr qint64 kUnknownSkewSecs = 2 * 24 * 3600;

// Whether the invoice's header says it is closed.
bool headerClosed(const InvoiceKind& kind, const QString& kod)
{
    return db::Database::instance()
               .scalar(QStringLiteral("SELECT LEZARVA FROM \"%1\" WHERE KOD = ?").arg(kind.headerTable), {kod})
               .toString()
        == QLatin1String("L");
}

const QString kUnknownText =
    QStringLiteral("A számla beküldésének eredménye nem ismert. A számla lezárva marad (Ellenőrzés alatt); a program a NAV-nál "
                   "ellenőrzi, megkapta-e, és csak akkor küldi be újra, ha nem (lezárás, státusz lekérdezés, ütemező).");

// What the close or the voluntary report of an invoice marked as reported by hand says.
const QString kMarkedNotSent =
    QStringLiteral("Mivel kézzel beküldöttként jelölték (mfr), a program nem küldte be az adóhatóságnak.");

// Hides the busy window however the report ends.
class BusyGuard {
public:
    explicit BusyGuard(const NavSend::Busy& b) : busy_(b) {}
    ~BusyGuard() { set(QString()); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    void set(const QString& text) const
    {
        if (busy_)
            busy_(text);
    }

private:
    const NavSend::Busy& busy_;
};

// The send records ordered by id, as every reader of them expects.
struct Records {
    db::Dataset table{QStringLiteral("nav_online_szamlak")};
    Records()
    {
        table.setOrder({QStringLiteral("id")});
        table.open();
    }
};

// What a fixed document says of itself: its number and whether it cancels another invoice.
struct StoredDocument {
    QString invoiceNumber;
    bool storno = false;
};
StoredDocument readStored(const QString& base64)
{
    StoredDocument d;
    const QString text = QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1()));
    d.invoiceNumber = NavClient::elementText(text, QStringLiteral("invoiceNumber")).trimmed();
    d.storno = text.contains(QLatin1String("<originalInvoiceNumber>"));
    return d;
}

Kind kindOf(State s)
{
    switch (s) {
    case State::Open:
        return Kind::NotReported;
    case State::Closed:
        return Kind::Waiting;
    case State::Sent:
        return Kind::Unknown;
    case State::Accepted:
        return Kind::Accepted;
    case State::Done:
        return Kind::Done;
    case State::Rejected:
        return Kind::Rejected;
    }
    return Kind::NotReported;
}

// One run of the report of one invoice.
class Driver {
public:
    Driver(const QString& kod, const InvoiceKind& kind, ReportTrigger trigger, const BusyGuard& busy)
        : s_(records_.table), kod_(kod), kind_(kind), key_(kind.sendKey(kod)), trigger_(trigger), busy_(busy)
    {
    }

    ReportOutcome run()
    {
        const bool foreground = trigger_ == ReportTrigger::Close || trigger_ == ReportTrigger::Voluntary;
        if (foreground)
            s_.store.locateOrAppend(key_);
        else if (!s_.store.locate(key_))
            return {Kind::NotReported, {}, {}};
        const State state = ReportState::ofKey(key_);
        switch (state) {
        case State::Open:
        case State::Rejected:
            if (foreground)
                return fixAndSend();
            if (trigger_ == ReportTrigger::Diagnostics)
                return outcome(kindOf(state),
                               QStringLiteral("A számla nincs lezárva: nyitott számla nem küldhető be. "
                                              "Előbb le kell zárni."));
            if (trigger_ == ReportTrigger::Status && state == State::Rejected)
                return outcome(Kind::Rejected, rejection());
            if (trigger_ == ReportTrigger::Status)
                return outcome(Kind::NotReported,
                               QStringLiteral("A számla nincs beküldve: nyitott, javítható, és "
                                              "lezáráskor küldi be a program."));
            return outcome(kindOf(state));
        case State::Closed:
            return sendStored(false);
        case State::Sent:
            if (trigger_ == ReportTrigger::Diagnostics)
                return refusedByDiagnostics(state);
            return settleUnknown();
        case State::Accepted:
            if (trigger_ == ReportTrigger::Diagnostics)
                return refusedByDiagnostics(state);
            return follow(false);
        case State::Done:
            if (trigger_ == ReportTrigger::Diagnostics)
                return refusedByDiagnostics(state);
            if (foreground && !headerClosed(kind_, kod_))
                return closeMarked();
            // Nothing went now, and the user's mark is no report of the program's.
            if (foreground && markedByHand())
                return outcome(Kind::Done, QStringLiteral("A számla már le volt zárva. ") + kMarkedNotSent);
            return outcome(Kind::Done);
        }
        return outcome(kindOf(state));
    }

    // After an error that escaped a step: the state says what holds.
    ReportOutcome afterError(const QString& text) { return outcome(kindOf(ReportState::ofKey(key_)), text); }

private:
    ReportOutcome outcome(Kind k, const QString& message = {}) const
    {
        return {k, s_.store.text(QStringLiteral("result_kod")), message};
    }

    QString rejection() const
    {
        const QString message = s_.store.text(QStringLiteral("result_message"));
        return s_.store.text(QStringLiteral("result_kod")) + (message.isEmpty() ? QString() : QStringLiteral("\r\r") + message);
    }

    ReportOutcome refusedByDiagnostics(State state) const
    {
        return outcome(
            kindOf(state),
            QStringLiteral("A számla nem küldhető be újra: az adóhatósági beküldése %1.").arg(ReportState::describe(state)));
    }

    // An open invoice: its document is checked, then the invoice is closed and the document
    // fixed, in one transaction, before anything leaves.
    ReportOutcome fixAndSend()
    {
        busy_.set(QStringLiteral("2/5 Számla tartalmi ellenőrzése( Validálás)..."));
        wasClosed_ = headerClosed(kind_, kod_);
        const NavSession::DocumentStep d = s_.buildDocument();
        if (!d.valid) {
            // Nothing was handed over: the header says the report failed.
            ReportState::reopen(key_, trigger_ == ReportTrigger::Voluntary && wasClosed_);
            QString text = QStringLiteral("Lezárás, beküldés megszakítva mert a számla formailag hibás.");
            if (!d.error.isEmpty())
                text += QStringLiteral("\r\r") + d.error;
            return outcome(Kind::NotReported, text);
        }
        const QDateTime now = platform::clock().now();
        const QString requestId = s_.store.newRequestId(NavRequestBuilder::requestIdPrefix(QStringLiteral("ID")),
                                                        NavRequestBuilder::shortTimestamp(now),
                                                        NavSession::operationOf(QStringLiteral("ID")));
        ReportState::fix(
            kind_,
            kod_,
            {QString(d.base64).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')), d.crc, requestId, NavSend::NowStringbe()});
        fixedNow_ = true;
        return sendStored(true);
    }

    // Marked as reported by hand while still open: the authority holds it by the user's word.
    // The close fixes its document and closes it; sending it would report it twice. Nothing
    // is sent from a done record, so a document the local check refuses does not hold it open.
    ReportOutcome closeMarked()
    {
        busy_.set(QStringLiteral("2/5 Számla tartalmi ellenőrzése( Validálás)..."));
        const NavSession::DocumentStep d = s_.buildDocument();
        ReportState::Fixed f;
        f.closedAt = NavSend::NowStringbe();
        if (d.valid) {
            f.document = QString(d.base64).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            f.crc = d.crc;
        }
        ReportState::closeMarked(kind_, kod_, f);
        if (!markedByHand())
            return outcome(Kind::Done,
                           QStringLiteral("A számla lezárva. Az adóhatóság már megkapta, ezért a program nem küldte be "
                                          "újra."));
        return outcome(Kind::Done, QStringLiteral("A számla lezárva. ") + kMarkedNotSent);
    }

    bool markedByHand() const { return s_.store.text(QStringLiteral("result_kod")) == QLatin1String("Rendben (mfr)"); }

    // A failure known to have happened before the submission left. The close that fixed the
    // invoice opens it again for correction; anything else leaves it closed for a later try.
    ReportOutcome failedBeforeSending(const QString& why)
    {
        if (fixedNow_) {
            ReportState::reopen(key_, trigger_ == ReportTrigger::Voluntary && wasClosed_);
            return outcome(Kind::Reopened,
                           why + QStringLiteral("\r\rA számla nem került beküldésre: ")
                               + (trigger_ == ReportTrigger::Voluntary && wasClosed_
                                      ? QStringLiteral("a beküldés később megismételhető.")
                                      : QStringLiteral("nyitva maradt, javítható, és újra lezárható.")));
        }
        ReportState::setClosed(key_);
        return outcome(Kind::Waiting,
                       why
                           + QStringLiteral("\r\rA számla lezárva marad; a beküldést a program később "
                                            "megismétli (lezárás, státusz lekérdezés, ütemező)."));
    }

    // The closed invoice's fixed document goes to the authority.
    ReportOutcome sendStored(bool justFixed)
    {
        if (!startup::internetnet_check())
            return outcome(Kind::Waiting,
                           justFixed ? QStringLiteral("A beküldés jelenleg nem lehetséges mert nincs internet elérés.\r"
                                                      "A feladatot átvette az ütemező.")
                                     : QStringLiteral("A beküldés jelenleg nem lehetséges mert nincs internet elérés."));
        if (s_.store.text(QStringLiteral("dokumentum")).isEmpty()) {
            // Closed before its document was kept with it: the closed invoice's document is fixed now.
            const NavSession::DocumentStep d = s_.buildDocument();
            if (!d.valid)
                return outcome(Kind::Waiting, QStringLiteral("A számla formailag hibás, nem küldhető be.\r\r") + d.error);
            s_.store.write({{"dokumentum", QString(d.base64).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))}});
        }
        busy_.set(QStringLiteral("3/5 Kapcsolatfelvétel a NAV szerverével..."));
        const NavSession::TokenStep t = s_.exchangeToken();
        if (!t.ok)
            return failedBeforeSending(t.error);
        const NavSession::Decrypted token = NavSession::decryptToken(t.encoded, s_.builder.credentials.exchangeKey);
        if (!token.ok)
            return failedBeforeSending(token.error);

        busy_.set(QStringLiteral("4/5 Számla elektronikus beküldése.."));
        const StoredDocument doc = readStored(s_.store.text(QStringLiteral("dokumentum")));
        // The id reserved at closing goes with the first submission; a later one takes a new id.
        const QString reserved = s_.store.text(QStringLiteral("bekuldes_azonosito"));
        if (!reserved.isEmpty() && s_.store.requestOutcome(reserved).isEmpty())
            s_.builder.reservedRequestId = reserved;
        NavSession::SubmitStep sub = s_.prepareSubmission(doc.storno ? QStringLiteral("S") : QStringLiteral("C"), token.token);
        sub = s_.submit(sub, doc.invoiceNumber, t.serverTime);
        if (sub.accepted)
            return trigger_ == ReportTrigger::Diagnostics ? outcome(Kind::Accepted) : follow(true);
        if (sub.unknown)
            return outcome(Kind::Unknown, sub.error + QStringLiteral("\r\r") + kUnknownText);
        // Refused as a request, or never reached the service: the authority does not hold it.
        return failedBeforeSending(sub.error);
    }

    // The status of an accepted submission.
    ReportOutcome follow(bool justSent)
    {
        if (justSent || trigger_ != ReportTrigger::Status)
            busy_.set(QStringLiteral("5/5 Várakozás a NAV feldolgozás eredményére..."));
        if (justSent)
            platform::clock().pause(2000);
        const NavSession::StatusStep st = s_.queryStatus();
        if (st.queried && !st.ok) {
            QString text = QStringLiteral("A NAV befogadta a számlát (tranzakció: %1), a feldolgozás eredményét most nem "
                                          "sikerült lekérdezni; a program később kérdezi le (státusz lekérdezés, ütemező).")
                               .arg(s_.store.text(QStringLiteral("tranzakction_id")));
            if (trigger_ == ReportTrigger::Status)
                text += QStringLiteral("\r\r") + st.error;
            return outcome(Kind::Accepted, text);
        }
        const State now = ReportState::ofKey(key_);
        if (now == State::Rejected)
            return outcome(Kind::Rejected, rejection());
        return outcome(kindOf(now));
    }

    // The submission may have reached the authority. It is asked whether it holds the invoice;
    // if not, whether an exchange of ours around the send carried it. Only when the list was
    // asked long enough after the send, in the authority's own time, and holds none is the
    // fixed document sent again.
    ReportOutcome settleUnknown()
    {
        busy_.set(QStringLiteral("A beküldés eredményének ellenőrzése a NAV-nál..."));
        if (!startup::internetnet_check())
            return outcome(Kind::Unknown, QStringLiteral("Nincs internet elérés.\r\r") + kUnknownText);
        QString number = s_.store.unresolvedSubmission(key_).value_or(QString());
        if (number.isEmpty())
            number = readStored(s_.store.text(QStringLiteral("dokumentum"))).invoiceNumber;
        if (number.isEmpty())
            // Left by an older edition without the document it sent: the invoice names itself.
            number = SzamlaXml::build(kod_, kind_.code).invoiceNumber;
        const NavSession::CheckStep c = s_.checkInvoice(number);
        if (!c.ok)
            return outcome(Kind::Unknown, c.error + QStringLiteral("\r\r") + kUnknownText);
        if (c.held)
            return outcome(Kind::Done);

        const SendWindow w = window(c.serverTime);
        // Never asked about times the authority has not reached yet.
        const QDateTime to = c.serverTime.isValid() ? qMin(w.due, qMax(c.serverTime.toUTC(), w.from)) : w.due;
        // The login kept with the send; a record sent before it was kept names none.
        const NavSession::FindStep f = s_.findSubmission(number, w.from, to, s_.store.text(QStringLiteral("kuldo_felhasznalo")));
        if (!f.ok)
            return outcome(Kind::Unknown, f.error + QStringLiteral("\r\r") + kUnknownText);
        if (!f.transactionId.isEmpty()) {
            // The exchange that carried it is adopted and followed.
            db::Transaction tx;
            s_.store.write({{"tranzakction_id", f.transactionId}});
            // A record of an older edition kept no document: the one the authority received is kept.
            if (s_.store.text(QStringLiteral("dokumentum")).isEmpty() && !f.document.isEmpty())
                s_.store.write({{"dokumentum", f.document}});
            s_.store.resolveSubmissions(key_, true);
            ReportState::setAccepted(key_);
            tx.commit();
            return follow(false);
        }
        if (!f.covered || to < w.due)
            return outcome(Kind::Unknown,
                           QStringLiteral("A NAV még nem tudja megmondani, megkapta-e a számlát. Kérdezze le a "
                                          "státuszát néhány perc múlva újra; addig a program nem küldi be.\r\r")
                               + kUnknownText);
        s_.store.resolveSubmissions(key_, false);
        ReportState::setClosed(key_);
        return sendStored(false);
    }

    struct SendWindow {
        QDateTime from; // nothing of the send can have arrived before this (UTC, the authority's time)
        QDateTime due;  // a list asked from this on, covering from `from` to here, proves absence
    };
    // Where the authority may have received the submission, and from when its list tells.
    // The send time is the authority's own (its reply to the token request just before the
    // send). A record that has none, left by an older edition, was logged by our clock, which
    // may be far off the authority's: it is looked for across any plausible skew, and only a
    // list asked after all of that has passed proves it absent.
    SendWindow window(const QDateTime& serverNow) const
    {
        QDateTime sent = QDateTime::fromString(s_.store.text(QStringLiteral("kuldes_ideje")), Qt::ISODateWithMs);
        if (sent.isValid()) {
            sent = sent.toUTC();
            return {sent.addSecs(-kClockSkewRoomSecs), sent.addSecs(NavSend::kAbsenceMarginSecs)};
        }
        // The submissions whose outcome nobody knows, as our clock logged them (UTC); the latest
        // submission when none is marked so.
        QSqlQuery logged = db::Database::instance().exec(
            QStringLiteral("SELECT MIN(idopont), MAX(idopont) FROM nav_keresek WHERE szamlaszam = ? AND muvelet = "
                           "'manageInvoice' AND COALESCE(idopont, '') <> '' AND (kimenet IN (?, ?) OR id = (SELECT "
                           "MAX(id) FROM nav_keresek WHERE szamlaszam = ? AND muvelet = 'manageInvoice'))"),
            {key_, QString::fromUtf8(SendRecordStore::kSent), QString::fromUtf8(SendRecordStore::kUnknown), key_});
        QDateTime first, last;
        if (db::nextRow(logged)) {
            first = QDateTime::fromString(logged.value(0).toString(), QStringLiteral("yyyyMMddHHmmss"));
            last = QDateTime::fromString(logged.value(1).toString(), QStringLiteral("yyyyMMddHHmmss"));
            first.setTimeSpec(Qt::UTC);
            last.setTimeSpec(Qt::UTC);
        }
        if (!first.isValid() || !last.isValid()) {
            // Not logged: the document was checked just before it left, by the same clock.
            first = last =
                QDateTime::fromString(s_.store.text(QStringLiteral("lezaras_idopontja")), QStringLiteral("yyyy.MM.dd. H:mm:ss"))
                    .toUTC();
        }
        if (!first.isValid()) {
            // Nothing says when it left: only the authority's check or its list can settle it.
            const QDateTime now = serverNow.isValid() ? serverNow.toUTC() : platform::clock().now().toUTC();
            return {now.addSecs(-kUnknownSkewSecs), now.addSecs(NavSend::kAbsenceMarginSecs)};
        }
        return {first.addSecs(-kUnknownSkewSecs), last.addSecs(kUnknownSkewSecs + NavSend::kAbsenceMarginSecs)};
    }

    Records records_;
    NavSession s_;
    QString kod_;
    const InvoiceKind& kind_;
    QString key_;
    ReportTrigger trigger_;
    const BusyGuard& busy_;
    bool wasClosed_ = false;
    bool fixedNow_ = false;
};

} // namespace

QString NavSend::NowStringbe() { return TFnavonline_indy::NowStringbe(); }

bool NavSend::isDone(const QString& state) { return state.left(7) == QLatin1String("Rendben"); }

ReportOutcome NavSend::report(const QString& kod, const QString& kindCode, ReportTrigger trigger, const Busy& busy)
{
    BusyGuard b(busy);
    b.set(trigger == ReportTrigger::Status ? QStringLiteral("Beküldött számla státuszának lekérdezése...")
                                           : QStringLiteral("1/5 Beküldés előkészítése..."));
    std::unique_ptr<Driver> d;
    try {
        d = std::make_unique<Driver>(kod, InvoiceKind::ofCode(kindCode), trigger, b);
        return d->run();
    } catch (const NavError& e) {
        return d ? d->afterError(e.message()) : ReportOutcome{Kind::NotReported, {}, e.message()};
    } catch (const db::DbError& e) {
        const QString text = platform::errorText(e, platform::DbPrefix::Always);
        try {
            return d ? d->afterError(text) : ReportOutcome{Kind::NotReported, {}, text};
        } catch (const db::DbError&) {
            return ReportOutcome{Kind::NotReported, {}, text};
        }
    }
}

ReportOutcome NavSend::submitInvoice(const QString& kod, const QString& kind, const Busy& busy)
{
    return report(kod, kind, ReportTrigger::Close, busy);
}

QString NavSend::nav_online_bekuldes(const QString& kod, const QString& kind, const Busy& busy)
{
    const ReportOutcome o = submitInvoice(kod, kind, busy);
    return o.closed() || o.kind == ReportOutcome::Kind::Rejected ? o.state : QStringLiteral("Hibás");
}

QString NavSend::Nav_szamla_status(const QString& key)
{
    QSqlQuery row = db::Database::instance().exec(
        QStringLiteral("SELECT allapot, result_kod, result_message FROM nav_online_szamlak WHERE szamlaszam = ? "
                       "ORDER BY id LIMIT 1"),
        {key});
    if (!db::nextRow(row))
        return QStringLiteral("Nincs");
    const State state = ReportState::parse(row.value(0).toString());
    if (state == State::Done || isDone(row.value(1).toString()))
        return QStringLiteral("Rendben");
    const QString result = row.value(1).toString();
    const QString message = row.value(2).toString();
    QString text = ReportState::describe(state);
    text[0] = text[0].toUpper();
    if (!result.isEmpty())
        text += QStringLiteral(" (%1)").arg(result);
    return message.isEmpty() ? text : text + QLatin1Char('\r') + message;
}

bool NavSend::tonline_szamlakFilterRecord(const db::Record& r)
{
    // Also an invoice reopened after a failed report: it still has to be reported.
    const QString state = r.text(QStringLiteral("result_kod"));
    return !isDone(state) && state != QStringLiteral("Elutasítva")
        && r.text(QStringLiteral("szamla_valid")) == QLatin1String("Valid");
}

int NavSend::pendingCount(db::Dataset& t)
{
    if (!t.isOpen())
        t.open();
    t.setFilter(&NavSend::tonline_szamlakFilterRecord);
    t.refresh();
    int n = 0;
    for (t.first(); !t.eof(); t.next())
        ++n;
    return n;
}

NavSend::PendingReports NavSend::pendingReports(db::Dataset& t)
{
    PendingReports p;
    p.count = pendingCount(t);
    for (t.first(); !t.eof(); t.next()) {
        // Only a closed invoice is sent by the scheduler; an open or rejected one waits for its user.
        if (!ReportState::editable(ReportState::parse(t.text(QStringLiteral("allapot")))))
            continue;
        const QString key = t.text(QStringLiteral("szamlaszam"));
        const InvoiceKind& kind = InvoiceKind::ofCode(key.section(QLatin1Char('/'), 1).trimmed());
        PendingReports::ForUser u;
        u.kod = key.section(QLatin1Char('/'), 0, 0);
        u.foreignCurrency = kind.foreignCurrency;
        u.closed = headerClosed(kind, u.kod);
        p.forUser << u;
    }
    return p;
}

namespace {

// The invoices named one a line, the first few of a long list.
QString invoiceList(const QList<NavSend::PendingReports::ForUser>& invoices)
{
    constexpr int kNamed = 10;
    QStringList lines;
    for (const auto& u : invoices) {
        if (lines.size() == kNamed) {
            lines << QStringLiteral("és még %1 számla").arg(invoices.size() - kNamed);
            break;
        }
        lines << (u.foreignCurrency ? u.kod + QStringLiteral(" (devizás számla)") : u.kod);
    }
    return lines.join(QLatin1Char('\r'));
}

} // namespace

QString NavSend::pendingWarning(const PendingReports& p)
{
    QString text = QStringLiteral("A program talált olyan nagy értékű számlát (") + QString::number(p.count)
        + QStringLiteral(" Db.)") + QLatin1Char('\r')
        + QStringLiteral("melynek beküldése kötelező az adóhatóság számára, és még nem fejeződött be.");
    if (p.count > p.forUser.size())
        text += QStringLiteral("\r\rIndítsa el a feladatütemező pontot és biztosítson időt hogy az automata\r"
                               "modul befejezhesse a beküldést.");
    QList<PendingReports::ForUser> open, closed;
    for (const auto& u : p.forUser)
        (u.closed ? closed : open) << u;
    if (!open.isEmpty())
        text += QStringLiteral("\r\rEzeket a számlákat az ütemező nem küldi be, mert a beküldésük nem sikerült, és "
                               "nyitva maradtak. Javítsa ki őket, ha kell, és zárja le újra a számlák ablakában "
                               "(„Bizonylat lezárása”):\r")
            + invoiceList(open);
    if (!closed.isEmpty())
        text += QStringLiteral("\r\rEzeket a lezárt számlákat az ütemező nem küldi be, mert az önkéntes beküldésük nem "
                               "sikerült. Küldje be újra őket a számlák ablakában (önkéntes beküldés):\r")
            + invoiceList(closed);
    return text;
}
