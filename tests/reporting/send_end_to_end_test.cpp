#include "LocalNavService.h"
#include "NavFixture.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ItemEntry.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavSend.h"
#include <QDir>

namespace {

// A new invoice made the way the register window makes it (new, item entry, save) and
// closed through the register's action against the local authority service.
class SendEndToEndTest : public NavTest {
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        ASSERT_TRUE(service.start()) << "the local service needs openssl and a free port";
        HttpTransport::setDefaultTimeoutMs(5000);
        AppSettings& s = settings();
        s.aktev = QStringLiteral("2026");
        s.internet_kikapcsolva = false;
        s.internet_elerheto = true;
        db::Database::instance().exec(
            "INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, r_cimnev, ADOSZAM, FIZMOD, ATUT_HAT, orszagkod) "
            "VALUES ('V0001', 'Vevő Kft.', '1011', 'Budapest', 'Fő utca 2.', 'Fő', '12345678-2-41', 'Átutalás', 8, 'HU')");
        db::Database::instance().exec(
            "INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG, ITJSZTJ) VALUES ('C0001', 'Gép', '27', 1000, 'db', "
            "'84.71.10')");
        data = std::make_unique<Tadat>();
        adat->tugyfelek->open();
        adat->tcikktorzs->open();
        reg = std::make_unique<InvoiceRegister>();
        reg->open();
    }
    void TearDown() override
    {
        reg.reset();
        data.reset();
        HttpTransport::setDefaultTimeoutMs(60000);
        NavTest::TearDown();
    }

    // Saves a new invoice for V0001 of `qty` pieces of C0001; returns its number.
    QString saveNewInvoice(double qty)
    {
        EXPECT_TRUE(reg->beginNew());
        ItemEntry e(reg->Table1, &reg->szerkesztesi_mod);
        e.load();
        e.activate();
        EXPECT_TRUE(adat->tugyfelek->locate("kod", "V0001"));
        e.chooseBuyer(adat->tugyfelek->currentRecord());
        EXPECT_TRUE(adat->tcikktorzs->locate("kod", "C0001"));
        EXPECT_EQ(e.applyProduct(0, *adat->tcikktorzs), QString());
        e.rows[0].KESZLET = qty;
        EXPECT_TRUE(e.finish());
        e.close();
        const QString kod = reg->Table1->text("KOD");
        EXPECT_TRUE(reg->finishEdit());
        EXPECT_TRUE(reg->Table1->locate("KOD", kod));
        return kod;
    }
    InvoiceClosing::Reporting reporting()
    {
        return {[](const QString& kod, const QString& kind) { return NavSend::nav_online_bekuldes(kod, kind); },
                [](const QString& key, QString* s, QString* m) { return NavSend::queryStatus(key, s, m); }};
    }
    QString headerText(const QString& kod, const QString& column)
    {
        return db::Database::instance()
            .scalar("SELECT \"" + column + "\" FROM mszkifej WHERE KOD = ?", {kod})
            .toString();
    }
    QString recordText(const QString& kod, const QString& column)
    {
        return db::Database::instance()
            .scalar("SELECT \"" + column + "\" FROM nav_online_szamlak WHERE szamlaszam = ?", {kod + "/BSZ"})
            .toString();
    }

    LocalNavService service;
    std::unique_ptr<Tadat> data;
    std::unique_ptr<InvoiceRegister> reg;
};

TEST_F(SendEndToEndTest, NewForintInvoiceIsClosedReportedAndEndsBekuldveOk)
{
    settings().telephelykod = QStringLiteral("02");
    const QString kod = saveNewInvoice(2);
    ASSERT_FALSE(kod.isEmpty());
    InvoiceClosing::BitBtn9Click(*reg->Table1, reporting());

    EXPECT_EQ(dialogs.shown, QStringList{"Az azonnali elektronikus beküldés befejezõdött."})
        << dialogs.shown.join("|").toStdString();
    ASSERT_EQ(service.requests.size(), 3);
    for (const auto& r : service.requests)
        EXPECT_EQ(r.schemaErrors, "") << r.operation.toStdString();
    EXPECT_EQ(headerText(kod, "LEZARVA"), "L");
    EXPECT_EQ(headerText(kod, "nav_status"), "Beküldve,OK");
    EXPECT_EQ(headerText(kod, "szamla_valid"), "Helyes");
    EXPECT_FALSE(headerText(kod, "siker_bek").isEmpty());
    EXPECT_EQ(recordText(kod, "result_kod"), "Rendben");
    EXPECT_EQ(recordText(kod, "szamla_valid"), "Valid");
    EXPECT_EQ(recordText(kod, "avkod"), "V0001");
    EXPECT_FALSE(recordText(kod, "tranzakction_id").isEmpty());

    const QStringList files = QDir(path("xml_most/" + kod + "BSZ")).entryList(QDir::Files);
    for (const char* f : {"szamla.xml", "tokenexchange.xml", "handshake.xml", "manageinvoice.xml",
                          "manageinvoice_reply.xml", "querytransactionstatus.xml", "querytransactionstatus_reply.xml"})
        EXPECT_TRUE(files.contains(f)) << f;
}

TEST_F(SendEndToEndTest, NewInvoiceThatNeedNotBeReportedClosesWithoutSend)
{
    clock.set(QDateTime(QDate(2020, 6, 15), QTime(10, 0, 0)));
    settings().aktev = QStringLiteral("2020");
    const QString kod = saveNewInvoice(1);
    ASSERT_EQ(kod, "2020-00001");
    InvoiceClosing::BitBtn9Click(*reg->Table1, reporting());
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_EQ(headerText(kod, "LEZARVA"), "L");
    EXPECT_EQ(headerText(kod, "lezar_dat"), "2020.06.15 10:00:00");
    EXPECT_EQ(headerText(kod, "nav_status"), "");
    EXPECT_EQ(db::Database::instance().scalar("SELECT COUNT(*) FROM nav_online_szamlak").toInt(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

} // namespace
