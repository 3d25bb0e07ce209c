#include "LocalNavService.h"
#include "NavFixture.h"
#include "invoicing/InvoiceStorno.h"
#include "invoicing/InvoicePrint.h"
#include "core/report/PreparedReport.h"
#include "PdfText.h"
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
#include <QRegularExpression>
#include <QDomDocument>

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
            "'84.71.10'), ('C0002', 'Könyv', '5', 2000, 'db', '58.11.10'), ('C0003', 'Oktatás', '0', 500, 'óra', '85.59.13')");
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
    QString saveNewInvoice(double qty) { return saveNewInvoice({{"C0001", qty}}); }
    // The same with these products and quantities.
    QString saveNewInvoice(const QList<QPair<const char*, double>>& lines)
    {
        EXPECT_TRUE(reg->beginNew());
        ItemEntry e(reg->Table1, &reg->szerkesztesi_mod);
        e.load();
        e.activate();
        EXPECT_TRUE(adat->tugyfelek->locate("kod", "V0001"));
        e.chooseBuyer(adat->tugyfelek->currentRecord());
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(adat->tcikktorzs->locate("kod", lines[i].first));
            EXPECT_EQ(e.applyProduct(i, *adat->tcikktorzs), QString());
            e.rows[i].KESZLET = lines[i].second;
        }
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

    // The invoice document of the last submission.
    QDomDocument lastDocument()
    {
        QDomDocument request;
        for (const auto& r : service.requests)
            if (r.operation == QLatin1String("manageInvoice"))
                request.setContent(r.body);
        const QString data = request.elementsByTagName(QStringLiteral("invoiceData")).at(0).toElement().text();
        QDomDocument doc;
        doc.setContent(QByteArray::fromBase64(data.toLatin1()));
        return doc;
    }
    static QStringList texts(const QDomDocument& doc, const char* tag)
    {
        QStringList out;
        const QDomNodeList l = doc.elementsByTagName(QString::fromLatin1(tag));
        for (int i = 0; i < l.size(); ++i)
            out << l.at(i).toElement().text().trimmed();
        return out;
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

TEST_F(SendEndToEndTest, ReportedInvoiceIsCancelledReportedAsStornoAndPrinted)
{
    // The invoice: 27 %, 5 % and 0 %, closed and reported.
    const QString orig = saveNewInvoice({{"C0001", 2}, {"C0002", 3}, {"C0003", 4}});
    ASSERT_FALSE(orig.isEmpty());
    InvoiceClosing::BitBtn9Click(*reg->Table1, reporting());
    ASSERT_EQ(headerText(orig, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    const double net = headerText(orig, "SZAMLFT").toDouble();
    const double vat = headerText(orig, "AFA_ERTEK").toDouble();
    EXPECT_EQ(net, 2000 + 6000 + 2000);
    EXPECT_EQ(vat, 540 + 300);

    // The storno, its report status read from the send record.
    dialogs.shown.clear();
    service.requests.clear();
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", orig));
    QString kod;
    {
        InvoiceStorno storno(*reg->Table1, reg->szerkesztesi_mod);
        ASSERT_TRUE(storno.begin(&NavSend::Nav_szamla_status)) << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(storno.view().brutto(), "-10 840,00 [HUF]");
        kod = reg->Table1->text("KOD");
        ASSERT_TRUE(storno.confirm(QDate(2026, 3, 10)));
    }
    EXPECT_EQ(kod, "2026-00002");
    EXPECT_EQ(headerText(kod, "STORNO"), "2026-00001/BSZ");
    EXPECT_EQ(headerText(kod, "SZAMLFT").toDouble(), -net);
    EXPECT_EQ(headerText(kod, "AFA_ERTEK").toDouble(), -vat);
    EXPECT_EQ(db::Database::instance().scalar("SELECT SUM(KESZLET) FROM mktet WHERE KOD = ?", {kod}).toDouble(), -9);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();

    // Closing reports it as STORNO with its references.
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    InvoiceClosing::BitBtn9Click(*reg->Table1, reporting());
    EXPECT_EQ(headerText(kod, "LEZARVA"), "L");
    EXPECT_EQ(headerText(kod, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    QStringList operations;
    for (const auto& r : service.requests) {
        operations << r.operation;
        EXPECT_EQ(r.schemaErrors, "") << r.operation.toStdString();
        if (r.operation == "manageInvoice")
            EXPECT_TRUE(r.body.contains("<invoiceOperation>STORNO</invoiceOperation>"));
    }
    EXPECT_EQ(operations, QStringList({"tokenExchange", "manageInvoice", "queryTransactionStatus"}));
    const QDomDocument doc = lastDocument();
    EXPECT_EQ(texts(doc, "invoiceNumber"), QStringList{"2026-00002/BSZ"});
    EXPECT_EQ(texts(doc, "originalInvoiceNumber"), QStringList{"2026-00001/BSZ"});
    EXPECT_EQ(texts(doc, "lineNumberReference"), QStringList({"4", "5", "6"}));
    EXPECT_EQ(texts(doc, "lineOperation"), QStringList({"CREATE", "CREATE", "CREATE"}));
    EXPECT_EQ(texts(doc, "quantity"), QStringList({"-2.00", "-3.00", "-4.00"}));
    EXPECT_EQ(db::Database::instance()
                  .scalar("SELECT result_kod FROM nav_online_szamlak WHERE szamlaszam = '2026-00002/BSZ'")
                  .toString(),
              "Rendben");

    // The printout carries the storno line and the negative amount in words.
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    reg->refresh();
    const QString file = path("storno.pdf");
    ASSERT_TRUE(InvoicePrint::print(*reg->Table1, *reg->Table2,
                                    [&](const report::PreparedReport& r) { return report::renderToPdf(r, file); }));
    const QString text = pdfText(file).simplified();
    EXPECT_TRUE(text.contains("Ez a 2026-00001/BSZ számla stornója")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("azaz mínusz\\S*\\s+00/100 Ft"))) << text.toStdString();
}

} // namespace
