/*
 * End-to-end tests that build invoices the way the register window does, close them through
 * InvoiceClosing::closeInvoice, and report them to a local authority service that records every
 * request. The fixture starts that service, sets online settings, inserts one buyer and three
 * products, then opens the data module and a register. saveNewInvoice drives ItemEntry to fill and
 * save a record and leaves the register cursor on it. The checks read back the header table, the
 * send record in nav_online_szamlak, the recorded requests, the saved XML files and rendered PDFs.
 * DevizaEndToEndTest reuses all of this but swaps in a foreign-currency register and a bilingual
 * print layout.
 */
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
#include <QFile>
#include <QRegularExpression>
#include <QDomDocument>

namespace {

// A new invoice made the way the register window makes it (new, item entry, save) and
// closed through the register's action against the local authority service.
class SendEndToEndTest : public NavTest {
protected:
    void SetUp() override
    {
        // The base setup runs before anything here touches settings, the database or the clock.
        NavTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the
        // service.
        ASSERT_TRUE(service.start()) << "the local service needs openssl and a free port";
        // The default timeout is process-wide state, so TearDown puts back 60000 ms; 5000 ms makes
        // a hung exchange fail quickly.
        HttpTransport::setDefaultTimeoutMs(5000);
        AppSettings& s = settings();
        // The year in aktev becomes the prefix of new invoice numbers: 2026 gives 2026-00001,
        // while the test that sets 2020 gets 2020-00001.
        s.aktev = QStringLiteral("2026");
        s.internet_kikapcsolva = false;
        s.internet_elerheto = true;
        // Buyer V0001 has a domestic tax number and is the buyer of every invoice these tests
        // save.
        db::Database::instance().exec(
            "INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, r_cimnev, ADOSZAM, FIZMOD, ATUT_HAT, orszagkod) "
            "VALUES ('V0001', 'Vevő Kft.', '1011', 'Budapest', 'Fő utca 2.', 'Fő', '12345678-2-41', 'Átutalás', 8, 'HU')");
        // Prices 1000, 2000 and 500 at 27 %, 5 % and 0 % VAT are the inputs of the storno test's
        // expected net of 10000 and VAT of 840.
        db::Database::instance().exec(
            "INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG, ITJSZTJ) VALUES ('C0001', 'Gép', '27', 1000, 'db', "
            "'84.71.10'), ('C0002', 'Könyv', '5', 2000, 'db', '58.11.10'), ('C0003', 'Oktatás', '0', 500, 'óra', '85.59.13')");
        // The data module is created after the inserts, so the datasets opened here hold the rows
        // above.
        data = std::make_unique<Tadat>();
        adat->tugyfelek->open();
        adat->tcikktorzs->open();
        // The register is opened last, on top of the opened buyer and product datasets.
        reg = std::make_unique<InvoiceRegister>();
        reg->open();
    }
    void TearDown() override
    {
        // Resources are released in reverse order of creation: the register first, then the data
        // module.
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
        // The steps mirror the window: start a new record, open item entry on the register's
        // table, pick the buyer, then fill one row per product.
        EXPECT_TRUE(reg->beginNew());
        ItemEntry e(reg->Table1, reg->szerkesztesi_mod);
        e.load();
        e.activate(*adat->tugyfelek);
        EXPECT_TRUE(adat->tugyfelek->locate("kod", "V0001"));
        e.chooseBuyer(adat->tugyfelek->currentRecord());
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(adat->tcikktorzs->locate("kod", lines[i].first));
            // An empty string from applyProduct means the product was accepted into row i; the
            // quantity is written afterwards into the row it filled.
            EXPECT_EQ(e.applyProduct(i, *adat->tcikktorzs), QString());
            e.rows[i].KESZLET = lines[i].second;
        }
        EXPECT_TRUE(e.finish());
        e.close();
        // The number is read while the record is still being edited and is used after finishEdit
        // to put the cursor back on the saved invoice, which is the record closeInvoice acts on.
        const QString kod = reg->Table1->text("KOD");
        EXPECT_TRUE(reg->finishEdit());
        EXPECT_TRUE(reg->Table1->locate("KOD", kod));
        return kod;
    }
    InvoiceClosing::Reporting reporting()
    {
        // Reporting forwards each close to NavSend::report; its second member is left
        // default-constructed.
        return {[](const QString& kod, const QString& kind, ReportTrigger t) { return NavSend::report(kod, kind, t); }, {}};
    }
    QString headerText(const QString& kod, const QString& column)
    {
        // The column name is quoted as an identifier and spliced into the SQL; the invoice number
        // is bound as a parameter.
        return db::Database::instance().scalar("SELECT \"" + column + "\" FROM mszkifej WHERE KOD = ?", {kod}).toString();
    }
    QString recordText(const QString& kod, const QString& column)
    {
        // Forint send records are keyed by the invoice number followed by "/BSZ", for example
        // 2026-00001/BSZ.
        return db::Database::instance()
            .scalar("SELECT \"" + column + "\" FROM nav_online_szamlak WHERE szamlaszam = ?", {kod + "/BSZ"})
            .toString();
    }

    // The invoice document of the last submission.
    QDomDocument lastDocument()
    {
        // Each setContent replaces the previous one, so the last manageInvoice body wins; with no
        // submission, the result is an empty document.
        QDomDocument request;
        for (const auto& r : service.requests)
            if (r.operation == QLatin1String("manageInvoice"))
                request.setContent(r.body);
        // The invoice is carried base64-encoded in the invoiceData element and is decoded before
        // parsing.
        const QString data = request.elementsByTagName(QStringLiteral("invoiceData")).at(0).toElement().text();
        QDomDocument doc;
        doc.setContent(QByteArray::fromBase64(data.toLatin1()));
        return doc;
    }
    // Returns the trimmed text of every element with this tag name, in document order.
    static QStringList texts(const QDomDocument& doc, const char* tag)
    {
        QStringList out;
        const QDomNodeList l = doc.elementsByTagName(QString::fromLatin1(tag));
        for (int i = 0; i < l.size(); ++i)
            out << l.at(i).toElement().text().trimmed();
        return out;
    }

    // Its requests list records every exchange, and the tests count or clear it between steps.
    LocalNavService service;
    std::unique_ptr<Tadat> data;
    std::unique_ptr<InvoiceRegister> reg;
};

// A plain forint invoice goes through the full online path and ends closed, valid and accepted.
TEST_F(SendEndToEndTest, NewForintInvoiceIsClosedReportedAndEndsBekuldveOk)
{
    settings().telephelykod = QStringLiteral("02");
    const QString kod = saveNewInvoice(2);
    ASSERT_FALSE(kod.isEmpty());
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));

    EXPECT_EQ(dialogs.shown, QStringList{"Az azonnali elektronikus beküldés befejeződött."})
        << dialogs.shown.join("|").toStdString();
    // The three exchanges are the token exchange, the submission and the status query, in the
    // order the storno test checks.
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

    // The directory is named after the number with "BSZ" appended and no slash.
    const QStringList files = QDir(path("xml_most/" + kod + "BSZ")).entryList(QDir::Files);
    for (const char* f : {"szamla.xml",
                          "tokenexchange.xml",
                          "handshake.xml",
                          "manageinvoice.xml",
                          "manageinvoice_reply.xml",
                          "querytransactionstatus.xml",
                          "querytransactionstatus_reply.xml"})
        EXPECT_TRUE(files.contains(f)) << f;
}

// An invoice that fails schema validation is stopped before any request is sent, and the user sees
// a readable Hungarian list of problems.
TEST_F(SendEndToEndTest, MendedFault_AnInvalidDocumentIsNamedInHungarianWithoutTheValidatorsEnglishOrPaths)
{
    // A product without a unit of measure: the document's own unit is empty, which the schema refuses.
    db::Database::instance().exec("UPDATE cikktorzs SET MEGYSEG = '' WHERE KOD = 'C0001'");
    // The open product dataset does not see the UPDATE until it is refreshed.
    adat->tcikktorzs->refresh();
    const QString kod = saveNewInvoice(2);
    ASSERT_FALSE(kod.isEmpty());
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join("|").toStdString();
    const QString said = dialogs.shown[0];
    // Problems are listed after the heading, separated by carriage returns, one line per invalid
    // field.
    EXPECT_TRUE(said.contains("A számla adatai nem felelnek meg a NAV előírásainak:\r"
                              "- A(z) 1. tétel, mennyiségi egység (unitOfMeasureOwn): üres, pedig ki kell tölteni"))
        << said.toStdString();
    for (const char* raw : {"Schemas validity error", "xml_most", "fails to validate", "Element '"})
        EXPECT_FALSE(said.contains(raw)) << raw;
    // The raw validator text is kept only in the send record's error column.
    EXPECT_TRUE(recordText(kod, "szamla_value_hibanev").contains("Schemas validity error"));
    EXPECT_EQ(service.requests.size(), 0) << "nothing is sent";
}

TEST_F(SendEndToEndTest, NewInvoiceThatNeedNotBeReportedClosesWithoutSend)
{
    // With both the clock and the year in 2020, closing stamps lezar_dat from the clock and
    // neither sends anything nor creates a send record.
    clock.set(QDateTime(QDate(2020, 6, 15), QTime(10, 0, 0)));
    settings().aktev = QStringLiteral("2020");
    const QString kod = saveNewInvoice(1);
    ASSERT_EQ(kod, "2020-00001");
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_EQ(headerText(kod, "LEZARVA"), "L");
    EXPECT_EQ(headerText(kod, "lezar_dat"), "2020.06.15 10:00:00");
    EXPECT_EQ(headerText(kod, "nav_status"), "");
    EXPECT_EQ(db::Database::instance().scalar("SELECT COUNT(*) FROM nav_online_szamlak").toInt(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

// Net is 2×1000 + 3×2000 + 4×500 = 10000. VAT is 540 + 300 + 0 = 840, so the gross is 10840, which
// the storno shows negated as "-10 840,00 [HUF]".
TEST_F(SendEndToEndTest, ReportedInvoiceIsCancelledReportedAsStornoAndPrinted)
{
    // The invoice: 27 %, 5 % and 0 %, closed and reported.
    const QString orig = saveNewInvoice({{"C0001", 2}, {"C0002", 3}, {"C0003", 4}});
    ASSERT_FALSE(orig.isEmpty());
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    ASSERT_EQ(headerText(orig, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    const double net = headerText(orig, "SZAMLFT").toDouble();
    const double vat = headerText(orig, "AFA_ERTEK").toDouble();
    EXPECT_EQ(net, 2000 + 6000 + 2000);
    EXPECT_EQ(vat, 540 + 300);

    // The storno, its report status read from the send record.
    dialogs.shown.clear();
    // The requests are cleared so that only the storno's own exchanges are counted below.
    service.requests.clear();
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", orig));
    QString kod;
    {
        InvoiceStorno storno(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
        // begin receives the status check as a function pointer and uses it on the original
        // invoice.
        ASSERT_TRUE(storno.begin(&NavSend::Nav_szamla_status)) << dialogs.shown.join("|").toStdString();
        EXPECT_EQ(storno.view().brutto(), "-10 840,00 [HUF]");
        kod = reg->Table1->text("KOD");
        // The storno object goes out of scope at the closing brace, before the register is
        // refreshed and closed.
        ASSERT_TRUE(storno.confirm(QDate(2026, 3, 10)));
    }
    // The storno takes the next number of the year after the original 2026-00001.
    EXPECT_EQ(kod, "2026-00002");
    EXPECT_EQ(headerText(kod, "STORNO"), "2026-00001/BSZ");
    EXPECT_EQ(headerText(kod, "SZAMLFT").toDouble(), -net);
    EXPECT_EQ(headerText(kod, "AFA_ERTEK").toDouble(), -vat);
    // The quantities 2, 3 and 4 are copied with their signs flipped: −9 in total.
    EXPECT_EQ(db::Database::instance().scalar("SELECT SUM(KESZLET) FROM mktet WHERE KOD = ?", {kod}).toDouble(), -9);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();

    // Closing reports it as STORNO with its references.
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    EXPECT_EQ(headerText(kod, "LEZARVA"), "L");
    EXPECT_EQ(headerText(kod, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    QStringList operations;
    for (const auto& r : service.requests) {
        operations << r.operation;
        EXPECT_EQ(r.schemaErrors, "") << r.operation.toStdString();
        if (r.operation == "manageInvoice") {
            EXPECT_TRUE(r.body.contains("<invoiceOperation>STORNO</invoiceOperation>"));
        }
    }
    // The storno's close makes the same three exchanges as the original's close.
    EXPECT_EQ(operations, QStringList({"tokenExchange", "manageInvoice", "queryTransactionStatus"}));
    const QDomDocument doc = lastDocument();
    EXPECT_EQ(texts(doc, "invoiceNumber"), QStringList{"2026-00002/BSZ"});
    EXPECT_EQ(texts(doc, "originalInvoiceNumber"), QStringList{"2026-00001/BSZ"});
    // The original's three lines are numbered 1 to 3, so the storno's three lines are referenced
    // as 4 to 6.
    EXPECT_EQ(texts(doc, "lineNumberReference"), QStringList({"4", "5", "6"}));
    EXPECT_EQ(texts(doc, "lineOperation"), QStringList({"CREATE", "CREATE", "CREATE"}));
    // Quantities are written with two decimals and negated.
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
    // The callback renders the prepared report to a PDF file, whose text is then searched.
    ASSERT_TRUE(InvoicePrint::print(
        *reg->Table1, *reg->Table2, [&](const report::PreparedReport& r) { return report::renderToPdf(r, file); }));
    const QString text = pdfText(file).simplified();
    EXPECT_TRUE(text.contains("Ez a 2026-00001/BSZ számla stornója")) << text.toStdString();
    // The amount in words starts with "mínusz" and ends with the "00/100 Ft" fraction.
    EXPECT_TRUE(text.contains(QRegularExpression("azaz mínusz\\S*\\s+00/100 Ft"))) << text.toStdString();
}

// The same in EUR at 356.72 on the foreign-currency register, printed and previewed with the
// bilingual layout, then cancelled by a storno that is reported too.
class DevizaEndToEndTest : public SendEndToEndTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, including the forint register that is replaced below.
        SendEndToEndTest::SetUp();
        AppSettings& s = settings();
        s.leporello = true;
        s.peldanysz = 2;
        s.kelllogo = false;
        s.eubank = QStringLiteral("HU42 1177 3016 1111 1018 0000 0000");
        s.lablec_sor = QStringLiteral("Varnolt online számla V 5.0.0");
        db::Database::instance().exec(
            "INSERT INTO system (AKTEV, TULAJDONOS, IRSZAM, VAROS, CIM, euadoszam, swiftkod, iban_code) VALUES "
            "('2026', 'Varga és Fia Bt.', '6000', 'Kecskemét', 'Kossuth utca 12.', 'HU11111111', 'OTPVHUHB', "
            "'HU42117730161111101800000000')");
        // QFile::copy does not overwrite, so any earlier copy of the layout is removed first.
        QFile::remove(path("szamla_en.lrf"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/templates/szamla_en.lrf"), path("szamla_en.lrf")));
        // Assigning a new register destroys the forint one opened by the base SetUp.
        reg = std::make_unique<InvoiceRegister>(InvoiceKind::foreign());
        reg->open();
    }
    QString header(const QString& kod, const QString& column)
    {
        // Foreign-currency headers live in mszkifej_deviza, and their documents sit under
        // directories ending in "DEV".
        return db::Database::instance().scalar("SELECT \"" + column + "\" FROM mszkifej_deviza WHERE KOD = ?", {kod}).toString();
    }
    QString documentPath(const QString& kod) { return path("xml_most/" + kod + "DEV/szamla.xml"); }
    QString document(const QString& kod) { return readText("xml_most/" + kod + "DEV/szamla.xml"); }
    // The trimmed text of the first element of this name.
    static QString element(const QString& doc, const QString& name)
    {
        // Only the first opening and first closing tag are searched; tags with attributes or
        // prefixes are not matched.
        const int b = doc.indexOf("<" + name + ">");
        const int e = doc.indexOf("</" + name + ">");
        // The offset skips "<", the name and ">": in "<a>x</a>", b is 0 and e is 4, so mid(3, 1)
        // gives "x". A missing tag, or a closing tag before the opening one, gives an empty
        // string.
        return b < 0 || e < b ? QString() : doc.mid(b + name.size() + 2, e - b - name.size() - 2).trimmed();
    }
    QStringList render(const std::shared_ptr<const report::PreparedReport>& r, const QString& name)
    {
        // Renders the report to the named file and returns the text of each page.
        const QString file = path(name);
        EXPECT_TRUE(report::renderToPdf(*r, file));
        return pdfPages(file);
    }
};

TEST_F(DevizaEndToEndTest, EuroInvoiceIsReportedPrintedAndCancelledByAReportedStorno)
{
    // Without the authority's schemas the service cannot validate the documents, so the test is
    // skipped rather than passing unchecked.
    if (!service.validatesRequests())
        GTEST_SKIP() << "the authority's schemas (../shared/authority-2.0) are absent: the documents cannot be checked";

    // New invoice: rate typed with a decimal comma, three lines picked from the register
    // (forint prices divided by the rate), one price retyped in euros.
    ASSERT_TRUE(reg->beginNew());
    ItemEntry e(reg->Table1, reg->szerkesztesi_mod);
    e.load();
    e.activate(*adat->tugyfelek);
    // The rate is typed with a decimal comma and must be accepted as 356.72.
    ASSERT_TRUE(e.setRateText(QStringLiteral("356,72")));
    ASSERT_TRUE(adat->tugyfelek->locate("kod", "V0001"));
    e.chooseBuyer(adat->tugyfelek->currentRecord());
    const struct {
        const char* kod;
        double qty;
    } lines[] = {{"C0001", 2}, {"C0002", 1}, {"C0003", 3}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(adat->tcikktorzs->locate("kod", lines[i].kod));
        ASSERT_EQ(e.applyProduct(i, *adat->tcikktorzs), QString());
        e.rows[i].KESZLET = lines[i].qty;
    }
    // Forint prices divided by the rate, kept to four decimals: 2.8033, 5.6066, 1.4017.
    EXPECT_DOUBLE_EQ(e.rows[0].EGYSEGAR, 2.8033);
    EXPECT_DOUBLE_EQ(e.rows[1].EGYSEGAR, 5.6066);
    EXPECT_DOUBLE_EQ(e.rows[2].EGYSEGAR, 1.4017);
    e.rows[0].EGYSEGAR = 120; // retyped in the grid
    ASSERT_TRUE(e.finish()) << dialogs.shown.join("|").toStdString();
    e.close();
    const QString kod = reg->Table1->text("KOD");
    ASSERT_TRUE(reg->finishEdit());
    ASSERT_EQ(kod, "2026-00001");
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    // Each line's value to the cent (5,6066 and 4,2051 are 5,61 and 4,21), each rate's VAT on its base.
    const double net = 240 + 5.61 + 4.21;
    EXPECT_DOUBLE_EQ(reg->Table1->number("SZAMLFT"), net);
    // 64.80 is 27 % of 240 and 0.28 is 5 % of 5.61 (0.2805 rounded). Together they make the 65.08
    // VAT the document reports.
    EXPECT_DOUBLE_EQ(reg->Table1->number("MINDOSSZESEN"), net + 64.80 + 0.28); // the third line is exempt
    EXPECT_EQ(header(kod, "online_bekuldendo"), "Bek.");

    // Close: reported with the currency, the rate and the forint VAT.
    dialogs.shown.clear();
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    EXPECT_EQ(dialogs.shown, QStringList{"Az azonnali elektronikus beküldés befejeződött."})
        << dialogs.shown.join("|").toStdString();
    // Each of the three requests must pass the service's schema check, reported as an empty
    // schemaErrors.
    ASSERT_EQ(service.requests.size(), 3);
    for (const auto& r : service.requests)
        EXPECT_EQ(r.schemaErrors, "") << r.operation.toStdString();
    EXPECT_EQ(header(kod, "LEZARVA"), "L");
    EXPECT_EQ(header(kod, "nav_status"), "Beküldve,OK");
    const QString doc = document(kod);
    // An empty result from lint means the saved document validates against the authority's invoice
    // schema.
    EXPECT_EQ(lint(authoritySchema("invoiceData.xsd"), documentPath(kod)), "");
    EXPECT_EQ(element(doc, "invoiceNumber"), "2026-00001/DEV");
    EXPECT_EQ(element(doc, "currencyCode"), "EUR");
    EXPECT_EQ(element(doc, "exchangeRate"), "356.72");
    // The VAT in cents, converted and rounded to the fillér: 65,08 × 356,72 = 23 215,3376.
    EXPECT_EQ(element(doc, "invoiceVatAmount"), "65.08");
    EXPECT_EQ(element(doc, "invoiceVatAmountHUF"), "23215.34");

    // Print and preview with the bilingual layout.
    QStringList printed;
    // The print callback both renders the PDF and captures its page texts for the checks below.
    ASSERT_TRUE(InvoicePrint::print(*reg->Table1, *reg->Table2, [&](const report::PreparedReport& r) {
        const bool ok = report::renderToPdf(r, path("print.pdf"));
        printed = pdfPages(path("print.pdf"));
        return ok;
    }));
    ASSERT_EQ(printed.size(), 1);
    const QString page = printed[0].simplified();
    for (const QString& s : {QStringLiteral("Számla/Invoice"),
                             QStringLiteral("Eredeti példány."),
                             QStringLiteral("Eladó:/Supplier:"),
                             QStringLiteral("Vevő:/Buyer:"),
                             QStringLiteral("OTPVHUHB"),
                             QStringLiteral("HU42 1177 3016"),
                             QStringLiteral("2026-00001/DEV"),
                             QStringLiteral("Aktuális árfolyam: 356,72 Ft"),
                             QStringLiteral("( EUR )"),
                             QStringLiteral("( HUF )"),
                             QStringLiteral("120,00"),
                             QStringLiteral("27%"),
                             QStringLiteral("AM"),
                             QStringLiteral("Könyv"),
                             QStringLiteral("Átvevő"),
                             QStringLiteral("Varnolt online számla")})
        EXPECT_TRUE(page.contains(s)) << s.toStdString() << "\n" << printed[0].toStdString();
    // The forint VAT as the layout shows it, with the decimal comma and grouped thousands.
    EXPECT_TRUE(page.contains("23 215,34")) << printed[0].toStdString();
    // The forint layout's amount in words, which starts with "azaz", does not appear on this
    // layout.
    EXPECT_FALSE(page.contains("azaz"));
    EXPECT_EQ(header(kod, "POTL_FT"), "1");
    // The preview is labelled as a print image and as copy 1, unlike the print's "Eredeti
    // példány.".
    const QStringList preview = render(InvoicePrint::preview(*reg->Table1, *reg->Table2), "preview.pdf");
    ASSERT_EQ(preview.size(), 1);
    EXPECT_TRUE(preview[0].contains("Nyomtatási kép"));
    EXPECT_TRUE(preview[0].contains("1. példány."));

    // Storno through the same storno rules: the dialog shows euros and forints.
    InvoiceStorno storno(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    ASSERT_TRUE(storno.begin(&NavSend::Nav_szamla_status)) << dialogs.shown.join("|").toStdString();
    EXPECT_TRUE(storno.view().brutto().endsWith(" [EUR]"));
    // The dialog shows a forint amount as well, because the invoice is in euros.
    EXPECT_TRUE(storno.view().showForint());
    EXPECT_TRUE(storno.view().bruttoFt().endsWith(" [HUF]"));
    ASSERT_TRUE(storno.confirm(clock.today()));
    // The storno takes the next number after 2026-00001.
    const QString st = "2026-00002";
    EXPECT_EQ(header(st, "STORNO"), "2026-00001/DEV");
    EXPECT_EQ(header(st, "DEVIZAKOD"), "EUR");
    // The storno copies the original's currency and rate, so its forint VAT is the exact negative
    // of the original's.
    EXPECT_EQ(header(st, "ARFOLYAM").toDouble(), 356.72);
    EXPECT_DOUBLE_EQ(header(st, "SZAMLFT").toDouble(), -net);
    EXPECT_EQ(db::Database::instance().scalar("SELECT COUNT(*) FROM mktet_deviza WHERE KOD = ? AND KESZLET < 0", {st}).toInt(),
              3);

    ASSERT_TRUE(reg->Table1->locate("KOD", st));
    dialogs.shown.clear();
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, reporting()));
    EXPECT_EQ(header(st, "nav_status"), "Beküldve,OK") << dialogs.shown.join("|").toStdString();
    // The requests were not cleared, so the storno's three exchanges follow the invoice's three,
    // and index 4 is the storno's manageInvoice.
    ASSERT_EQ(service.requests.size(), 6);
    for (const auto& r : service.requests)
        EXPECT_EQ(r.schemaErrors, "") << r.operation.toStdString();
    EXPECT_TRUE(service.requests[4].body.contains("<invoiceOperation>STORNO</invoiceOperation>"));
    const QString stDoc = document(st);
    EXPECT_EQ(lint(authoritySchema("invoiceData.xsd"), documentPath(st)), "");
    EXPECT_EQ(element(stDoc, "originalInvoiceNumber"), "2026-00001/DEV");
    EXPECT_EQ(element(stDoc, "currencyCode"), "EUR");
    EXPECT_EQ(element(stDoc, "invoiceVatAmountHUF"), "-23215.34");
    const QStringList stPreview = render(InvoicePrint::preview(*reg->Table1, *reg->Table2), "storno.pdf");
    ASSERT_FALSE(stPreview.isEmpty());
    EXPECT_TRUE(stPreview[0].simplified().contains("Ez a 2026-00001/DEV számla stornója"));

    // A second storno of the same invoice is refused with the first storno's number.
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    InvoiceStorno again(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    const platform::Outcome refused = again.begin(&NavSend::Nav_szamla_status);
    EXPECT_FALSE(refused);
    // The refusal is a false Outcome whose texts name the first storno's number.
    EXPECT_TRUE(refused.texts().join("|").contains("Ez a számla már sztornózott a 2026-00002 bizonylattal."));
}

} // namespace
