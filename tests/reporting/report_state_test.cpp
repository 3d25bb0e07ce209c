#include "LocalNavService.h"
#include "NavFixture.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/ReportState.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavSession.h"
#include "core/db/Dataset.h"
#include <QSqlQuery>

namespace {

class ReportStateTest : public NavTest {};

// A database of the previous version: every send record gets the state its columns imply,
// and an invoice the authority may hold, left open by the old close, is closed.
TEST_F(ReportStateTest, OlderDatabaseGetsTheStateItsRecordsImplyAndHeldInvoicesAreClosed)
{
    auto& d = db::Database::instance();
    for (const char* c : {"allapot", "dokumentum", "bekuldes_azonosito", "kuldes_ideje"})
        d.exec(QStringLiteral("ALTER TABLE nav_online_szamlak DROP COLUMN %1").arg(QLatin1String(c)));
    d.exec("PRAGMA user_version = 4");
    struct Row {
        const char* kod;
        const char* lezarva;
        const char* transaction;
        const char* result;
        const char* submission; // what the log says of the invoice's submission; none when null
        const char* state;
        const char* lezarvaAfter;
    };
    const Row rows[] = {
        {"2020-00001", "L", "T1", "Rendben", nullptr, "kész", "L"},
        {"2020-00002", "", "T2", "Befogadva", nullptr, "befogadva", "L"}, // reopened by the old close: closed now
        {"2020-00003", "", "", "", "elküldve", "elküldve", "L"},          // killed after the request left
        {"2020-00004", "", "T4", "Elutasítva", nullptr, "elutasítva", ""},
        {"2020-00005", "L", "", "", nullptr, "lezárva", "L"},           // internet was off
        {"2020-00006", "", "", "", nullptr, "", ""},                    // failed before sending
        {"2020-00007", "", "", "", "nincs a NAV-nál", "elküldve", "L"}, // reopened on a check alone
        {"2020-00008", "", "", "", "nem ment el", "", ""},              // never left
    };
    for (const Row& r : rows) {
        d.exec("INSERT INTO mszkifej (KOD, LEZARVA) VALUES (?, ?)", {r.kod, r.lezarva});
        d.exec("INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, tranzakction_id, result_kod) "
               "VALUES (?, 'Valid', ?, ?)",
               {QString(r.kod) + "/BSZ", r.transaction, r.result});
        if (r.submission)
            d.exec("INSERT INTO nav_keresek (adoszam, requestid, muvelet, szamlaszam, kimenet) "
                   "VALUES ('11111111', ?, 'manageInvoice', ?, ?)",
                   {QStringLiteral("ID") + r.kod, QString(r.kod) + "/BSZ", QString::fromUtf8(r.submission)});
    }
    db::Schema::upgrade();
    EXPECT_EQ(d.scalar("PRAGMA user_version").toInt(), db::Schema::kVersion);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kod);
        EXPECT_EQ(ReportState::stored(ReportState::of(InvoiceKind::forint(), r.kod)), QString::fromUtf8(r.state));
        EXPECT_EQ(d.scalar("SELECT LEZARVA FROM mszkifej WHERE KOD = ?", {r.kod}).toString(), r.lezarvaAfter);
    }
    db::Schema::upgrade(); // once upgraded, nothing changes
    EXPECT_EQ(ReportState::stored(ReportState::of(InvoiceKind::forint(), "2020-00003")), "elküldve");
}

// Only exchanges made with the login that sent our invoice can carry it: another user's
// exchange of the same tax number holding the same number is not adopted.
TEST_F(ReportStateTest, AnotherUsersExchangeIsNeverTakenForOurs)
{
    LocalNavService service;
    ASSERT_TRUE(service.start());
    HttpTransport::setDefaultTimeoutMs(3000);
    QByteArray document = "<InvoiceData xmlns=\"http://schemas.nav.gov.hu/OSA/2.0/data\"><invoiceNumber>MK/2020-00001"
                          "</invoiceNumber></InvoiceData>";
    service.addForeignExchange("masikfelhasznalo", document);
    db::Dataset records("nav_online_szamlak");
    NavSession s(records);
    s.store.locateOrAppend("2020-00001/BSZ");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const NavSession::FindStep f = s.findSubmission("MK/2020-00001", now.addSecs(-60), now.addSecs(-1), kLogin);
    EXPECT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_TRUE(f.transactionId.isEmpty());
    EXPECT_TRUE(f.covered);
    int statusQueries = 0;
    for (const auto& r : service.requests)
        statusQueries += r.operation == "queryTransactionStatus";
    EXPECT_EQ(statusQueries, 0) << "its original request is not even asked for";
    HttpTransport::setDefaultTimeoutMs(60000);
}

} // namespace
