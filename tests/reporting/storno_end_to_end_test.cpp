/*
 * Runs an invoice through its whole storno path: a three-rate forint invoice is entered through
 * ItemEntry, then closed and reported by InvoiceClosing with NavSend against LocalNavService,
 * which checks the schema. InvoiceStorno cancels it, and the storno is closed and reported in its
 * turn. The test then checks the storno request and its decoded invoice XML, and finally prints
 * the storno to PDF and reads back its text. service.requests and dialogs are cleared between
 * phases, so each set of checks sees only its own phase.
 */
#include "LocalNavService.h"
#include "NavFixture.h"
#include "PdfText.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/Tadat.h"
#include "core/report/PreparedReport.h"
#include "core/settings/Settings.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/InvoicePrint.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/InvoiceStorno.h"
#include "invoicing/ItemEntry.h"
#include "reporting/HttpTransport.h"
#include "reporting/NavSend.h"
#include <QDomDocument>
#include <QRegularExpression>

namespace {

// A reported forint invoice of three rates is cancelled, the storno closed and reported
// against the local authority service (which checks the document against the authority's
// schema), then printed.
class StornoEndToEndTest : public NavTest {
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        // Without the service running, every later reporting step would fail.
        ASSERT_TRUE(service.start()) << "the local service needs openssl and a free port";
        HttpTransport::setDefaultTimeoutMs(5000);
        AppSettings& s = settings();
        s.aktev = QStringLiteral("2026");
        s.internet_kikapcsolva = false;
        s.internet_elerheto = true;
        s.aktho = QStringLiteral("AAM");
        auto& d = db::Database::instance();
        // The customer and products are inserted before the datasets are opened, so the opened
        // tables contain them; products are priced 1000, 2000 and 500 at rates 27, 5 and 0.
        d.exec("INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, r_cimnev, ADOSZAM, FIZMOD, ATUT_HAT, orszagkod) "
               "VALUES ('V0001', 'Vevő Kft.', '1011', 'Budapest', 'Fő utca 2.', 'Fő', '12345678-2-41', 'Átutalás', 8, 'HU')");
        d.exec("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG, ITJSZTJ) VALUES "
               "('C0001', 'Gép', '27', 1000, 'db', '84.71.10'), ('C0002', 'Könyv', '5', 2000, 'db', '58.11.10'), "
               "('C0003', 'Oktatás', '0', 500, 'óra', '85.59.13')");
        data = std::make_unique<Tadat>();
        adat->tugyfelek->open();
        adat->tcikktorzs->open();
        reg = std::make_unique<InvoiceRegister>();
        reg->open();
    }
    void TearDown() override
    {
        // The register goes before the data it uses, and the timeout is reset to 60000.
        reg.reset();
        data.reset();
        HttpTransport::setDefaultTimeoutMs(60000);
        NavTest::TearDown();
    }
    InvoiceClosing::Reporting reporting()
    {
        // Closing gets its submit and status query as callables; here both go straight to NavSend.
        return {[](const QString& kod, const QString& kind) { return NavSend::nav_online_bekuldes(kod, kind); },
                [](const QString& key, QString* s, QString* m) { return NavSend::queryStatus(key, s, m); }};
    }
    QVariant header(const QString& kod, const char* column)
    {
        // The column name is pasted into the SQL, so only names written in the test are passed.
        return db::Database::instance().scalar(QStringLiteral("SELECT \"%1\" FROM mszkifej WHERE KOD = ?").arg(QLatin1String(column)),
                                               {kod});
    }
    // The invoice document of the last submission.
    QDomDocument lastDocument()
    {
        // The loop keeps overwriting, so the last manageInvoice body wins; the base64 text of its
        // first invoiceData element is decoded and parsed.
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
        // All elements of the tag, in document order, with their text trimmed.
        const QDomNodeList l = doc.elementsByTagName(QString::fromLatin1(tag));
        for (int i = 0; i < l.size(); ++i)
            out << l.at(i).toElement().text().trimmed();
        return out;
    }

    LocalNavService service;
    std::unique_ptr<Tadat> data;
    std::unique_ptr<InvoiceRegister> reg;
};

TEST_F(StornoEndToEndTest, ReportedInvoiceIsCancelledReportedAsStornoAndPrinted)
{
    // The invoice: 27 %, 5 % and 0 %, closed and reported.
    ASSERT_TRUE(reg->beginNew());
    {
        ItemEntry e(reg->Table1, &reg->szerkesztesi_mod);
        e.load();
        e.activate();
        ASSERT_TRUE(adat->tugyfelek->locate("kod", "V0001"));
        e.chooseBuyer(adat->tugyfelek->currentRecord());
        // Quantities 2, 3 and 4 give nets of 2000, 6000 and 2000 and VAT of 540, 300 and 0, so
        // 10000 net plus 840 VAT makes 10840 gross.
        const QList<QPair<const char*, double>> lines = {{"C0001", 2}, {"C0002", 3}, {"C0003", 4}};
        for (int i = 0; i < lines.size(); ++i) {
            ASSERT_TRUE(adat->tcikktorzs->locate("kod", lines[i].first));
            ASSERT_EQ(e.applyProduct(i, *adat->tcikktorzs), QString());
            e.rows[i].KESZLET = lines[i].second;
        }
        ASSERT_TRUE(e.finish());
        e.close();
    }
    // The code is captured before finishEdit, so the invoice can be located again afterwards.
    const QString orig = reg->Table1->text("KOD");
    ASSERT_TRUE(reg->finishEdit());
    ASSERT_TRUE(reg->Table1->locate("KOD", orig));
    InvoiceClosing::BitBtn9Click(*reg->Table1, reporting());
    ASSERT_EQ(header(orig, "nav_status").toString(), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    const double net = header(orig, "SZAMLFT").toDouble();
    const double vat = header(orig, "AFA_ERTEK").toDouble();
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
        // The original's reporting status is read through NavSend::Nav_szamla_status.
        ASSERT_TRUE(storno.begin(&NavSend::Nav_szamla_status)) << dialogs.shown.join("|").toStdString();
        // The gross of 10840 shown negated.
        EXPECT_EQ(storno.view().brutto(), "-10 840,00 [HUF]");
        kod = reg->Table1->text("KOD");
        ASSERT_TRUE(storno.confirm(QDate(2026, 3, 10)));
    }
    // The storno gets the next number, and its STORNO column points at the original's /BSZ key.
    EXPECT_EQ(kod, "2026-00002");
    EXPECT_EQ(header(kod, "STORNO").toString(), "2026-00001/BSZ");
    EXPECT_EQ(header(kod, "SZAMLFT").toDouble(), -net);
    EXPECT_EQ(header(kod, "AFA_ERTEK").toDouble(), -vat);
    // Stock moves back by 2 + 3 + 4 = 9.
    EXPECT_EQ(db::Database::instance().scalar("SELECT SUM(KESZLET) FROM mktet WHERE KOD = ?", {kod}).toDouble(), -9);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();

    // Closing reports it as STORNO with its references.
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    InvoiceClosing::BitBtn9Click(*reg->Table1, reporting());
    EXPECT_EQ(header(kod, "LEZARVA").toString(), "L");
    EXPECT_EQ(header(kod, "nav_status").toString(), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    QStringList operations;
    for (const auto& r : service.requests) {
        operations << r.operation;
        EXPECT_EQ(r.schemaErrors, "") << r.operation.toStdString();
        if (r.operation == "manageInvoice")
            EXPECT_TRUE(r.body.contains("<invoiceOperation>STORNO</invoiceOperation>"));
    }
    // One token exchange, one submission, then one status query.
    EXPECT_EQ(operations, QStringList({"tokenExchange", "manageInvoice", "queryTransactionStatus"}));
    const QDomDocument doc = lastDocument();
    EXPECT_EQ(texts(doc, "invoiceNumber"), QStringList{"2026-00002/BSZ"});
    EXPECT_EQ(texts(doc, "originalInvoiceNumber"), QStringList{"2026-00001/BSZ"});
    // The three lines are numbered 4 to 6, after the original's three lines.
    EXPECT_EQ(texts(doc, "lineNumberReference"), QStringList({"4", "5", "6"}));
    EXPECT_EQ(texts(doc, "lineOperation"), QStringList({"CREATE", "CREATE", "CREATE"}));
    // Quantities are negated with two decimals.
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
    // The amount in words is negative and ends with zero fillér.
    EXPECT_TRUE(text.contains(QRegularExpression("azaz mínusz\\S*\\s+00/100 Ft"))) << text.toStdString();
}

} // namespace
