/*
 * Tests the invoice document written for online reporting to the tax authority. It covers
 * SzamlaXml's formatting of amounts, dates, codes and texts. It builds whole documents through
 * TFnavonline_indy from fixture invoices, compares them with stored golden files and, when
 * present, validates them against the authority's schema. It checks the send record's forint
 * figures, base64 file and checksum. It covers XmlCheck's conversion of xmllint reports into
 * Hungarian message lines and the xmlchk.sh-driven check with stale, empty or late verdicts. It
 * also checks the shipped schema and the working-directory preparation script.
 */
#include "NavFixture.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "reporting/NavCrypto.h"
#include "reporting/SzamlaXml.h"
#include "reporting/TFnavonline_indy.h"
#include "reporting/XmlCheck.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QLocale>
#include "core/base/Rounding.h"
#include <charconv>
#include <clocale>
#include <cmath>
#include <iomanip>
#include <random>

// nck writes two decimals with a point, right-aligned to at least nine characters, whatever the C
// or Qt locale. Halves go to even: 0.125 → 0.12 and 0.375 → 0.38. −0.001 rounds to zero and prints
// without a sign.
TEST(SzamlaFormat, AmountTextIsRoundedHalfEvenPaddedAndLocaleFree)
{
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {2000, "  2000.00"},
        {0.27, "     0.27"},
        {-540, "  -540.00"},
        {12345678.9, "12345678.90"},
        {0, "     0.00"},
        {356.7234, "   356.72"},
        {0.125, "     0.12"},
        {0.375, "     0.38"},
        {-0.001, "     0.00"},
        {1234567.891, "1234567.89"},
    };
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string saved = old ? old : "C";
    for (const char* loc : {"C", "hu_HU.UTF-8"}) {
        std::setlocale(LC_ALL, loc);
        // Qt's default locale is set to Hungarian as well. The assertion proves a decimal comma
        // would appear if nck used the locale.
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        ASSERT_EQ(QLocale().toString(0.27, 'f', 2), "0,27"); // a decimal comma is in effect
        for (const Case& c : cases)
            EXPECT_EQ(SzamlaXml::nck(c.v), c.text) << c.v << " under " << loc;
    }
    // Restores the process locale for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

// Amounts are written from their whole cents; every amount must come out as the general
// fixed-notation printing of the rounded value writes it, at any size and sign.
TEST(SzamlaFormat, AmountTextFromWholeCentsEqualsFixedNotation)
{
    const auto reference = [](double v) {
        // The reference rounds with roundAmount and turns −0 into +0 (−0.0 == 0 is true). It then
        // prints fixed with two decimals via to_chars and left-pads to nine characters.
        double r = roundAmount(v);
        if (r == 0)
            r = 0;
        char buf[SzamlaXml::kAmountChars];
        const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
        std::string t(buf, res.ptr);
        if (t.size() < 9)
            t.insert(0, 9 - t.size(), ' ');
        return t;
    };
    // A fixed seed makes the 300 000 random draws the same on every run.
    std::mt19937_64 rng(15);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Half cents (some of them not exactly representable, such as 2.675), values near and beyond
    // 10^12, 1e300 and −0.0 are the hand-picked edge cases.
    std::vector<double> values = {0.005,
                                  -0.005,
                                  0.015,
                                  2.675,
                                  -2.675,
                                  1e12 - 0.005,
                                  999999999999.995,
                                  1e13,
                                  -1e13,
                                  99999999999999.0,
                                  1e14,
                                  -1e14,
                                  1e15 + 0.5,
                                  1e300,
                                  -0.0,
                                  123.455,
                                  9.995};
    for (int i = 0; i < 300000; ++i) {
        // rng() % 16 gives 0…15, so magnitudes run from 10^−3 to 10^12.
        const double magnitude = std::pow(10.0, double(rng() % 16) - 3);
        const double v = unit(rng) * magnitude;
        values.push_back(v);
        // Rounding to three decimals produces many values at or near half a cent, where cent
        // rounding is hardest.
        values.push_back(std::round(v * 1000) / 1000); // three decimals: halves of a cent
    }
    char buf[SzamlaXml::kAmountChars];
    for (double v : values)
        ASSERT_EQ(std::string(buf, size_t(SzamlaXml::nckInto(v, buf))), reference(v)) << std::setprecision(17) << v;
}

TEST(SzamlaFormat, DatesPaymentMethodsAndUnits)
{
    EXPECT_EQ(SzamlaXml::dtc(QDate(2020, 7, 1)), "2020-07-01");
    // Payment texts map to codes, with both cases of the voucher word accepted. Any other text,
    // including an empty one, gives OTHER.
    const std::pair<const char*, const char*> pay[] = {
        {"Átutalás", "TRANSFER"},
        {"Készpénz", "CASH"},
        {"Bankkártya", "CARD"},
        {"utalvány", "VOUCHER"},
        {"Utalvány", "VOUCHER"},
        {"Csekk", "OTHER"},
        {"", "OTHER"},
    };
    for (const auto& [text, code] : pay)
        EXPECT_EQ(SzamlaXml::fizmod_fordito(text), code) << text;
    // Unit names are matched by exact text: "darab" in lower case falls to OWN, as does the empty
    // name.
    const std::pair<const char*, const char*> units[] = {
        {"Darab", "PIECE"},
        {"Kilowatt óra", "KWH"},
        {"Óra", "HOUR"},
        {"Köbméter", "CUBIC_METER"},
        {"Folyóméter", "LINEAR_METER"},
        {"Csomag", "PACK"},
        {"Saját", "OWN"},
        {"darab", "OWN"},
        {"", "OWN"},
    };
    for (const auto& [text, code] : units)
        EXPECT_EQ(SzamlaXml::Me_Nav_Konv(text), code) << text;
}

TEST(SzamlaFormat, TextsAreTrimmedEscapedAndCleanedOfCharactersXmlForbids)
{
    // SChk1 trims surrounding whitespace (including tab and CRLF), escapes the five XML special
    // characters, and removes control characters and U+FFFE without replacement.
    const std::pair<QString, QString> cases[] = {
        {"Fék & kuplung", "Fék &amp; kuplung"},
        {"A <B> Kft.", "A &lt;B&gt; Kft."},
        {" \t\"Idéző\" 'jel'\r\n", "&quot;Idéző&quot; &apos;jel&apos;"},
        {QString("Nyomtató") + QChar(0x01) + "papír" + QChar(0x1B), "Nyomtatópapír"},
        {QString("Ár") + QChar(0xFFFE), "Ár"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SzamlaXml::SChk1(in), out);
}

// Plain ASCII is copied byte by byte; a control character inside such a text must leave it
// exactly as the general escaping does, and well-formed.
TEST(SzamlaFormat, FastPathCleansControlCharactersOfPlainAsciiTextsAsTheGeneralEscapingDoes)
{
    QList<char16_t> controls;
    // Every C0 control (0x00–0x1F) plus DEL (0x7F), each placed at the start, in the middle and at
    // the end of a plain ASCII text.
    for (char16_t c = 0; c < 0x20; ++c)
        controls << c;
    controls << 0x7f;
    for (char16_t c : controls) {
        for (const QString& text :
             {QString(QChar(c)) + "Kovacs Kft", "Kovacs" + QString(QChar(c)) + "Kft", "Kovacs Kft" + QString(QChar(c))}) {
            SCOPED_TRACE(int(c));
            // escapeXml is the reference. Both appendEscapedUtf8 overloads, for QByteArray and for
            // std::string, must produce the same UTF-8 bytes.
            const QByteArray expected = SzamlaXml::escapeXml(text).toUtf8();
            QByteArray bytes;
            SzamlaXml::appendEscapedUtf8(bytes, text);
            std::string str;
            SzamlaXml::appendEscapedUtf8(str, text);
            EXPECT_EQ(bytes, expected);
            EXPECT_EQ(QByteArray::fromStdString(str), expected);
            // Wrapping the bytes in an element and reading to the end proves the output parses.
            QXmlStreamReader r("<a>" + bytes + "</a>");
            while (!r.atEnd())
                r.readNext();
            EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
        }
    }
}

// Documents of typical invoices, compared with the stored expected files and checked
// against our schema and the authority's.
class SzamlaDocument : public NavTest {
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        // A domestic buyer with a name that needs escaping and a tax number, and an Austrian buyer
        // with no tax number, used by the currency invoices.
        addCustomer({{"KOD", "V0001"},
                     {"NEV1", "A <B> Kft."},
                     {"NEV2", "Budapest"},
                     {"IRSZAM", "1011"},
                     {"VAROS", "Budapest"},
                     {"CIM", "Fő utca 2."},
                     {"ADOSZAM", "12345678-2-41"},
                     {"orszagkod", "HU"}});
        addCustomer({{"KOD", "V0002"},
                     {"NEV1", "Wiener Handel GmbH"},
                     {"NEV2", ""},
                     {"IRSZAM", "1010"},
                     {"VAROS", "Wien"},
                     {"CIM", "Ring 5."},
                     {"ADOSZAM", ""},
                     {"orszagkod", "AT"}});
    }

    // Builds the document of the record's invoice through the client, as the send does.
    QString send(const QString& key)
    {
        // A fresh client per call: locateOrAppendRecord finds or creates the send record for
        // `key`, and buildInvoiceDocument writes szamla.xml into the work folder. The verdict,
        // message and checksum are copied out for the tests.
        TFnavonline_indy c;
        c.locateOrAppendRecord(key);
        message = c.buildInvoiceDocument().message;
        client_valid = c.records().text("szamla_valid");
        crc = c.last().crc;
        return c.last().workFolder + "szamla.xml";
    }

    void expectGolden(const QString& docPath, const QString& golden)
    {
        QFile f(docPath), g(QStringLiteral(VARNOLT_SOURCE_DIR "/tests/reporting/golden/") + golden);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // VARNOLT_WRITE_GOLDEN=1 stores the documents as the new expected files.
        if (qEnvironmentVariableIsSet("VARNOLT_WRITE_GOLDEN") && g.open(QIODevice::WriteOnly)) {
            g.write(f.readAll());
            g.close();
            f.seek(0);
        }
        ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << golden.toStdString();
        const QByteArray got = f.readAll();
        EXPECT_EQ(QString::fromUtf8(got), QString::fromUtf8(g.readAll())) << golden.toStdString();
        // The client's own schema check must have accepted the document.
        EXPECT_EQ(client_valid, "Valid");
        // Last: without the authority's schema the test is marked skipped, with its reason.
        if (authorityDir().isEmpty())
            GTEST_SKIP() << kNoAuthorityFiles;
        // lint returns an empty string when the document validates against the authority's
        // invoiceData.xsd.
        EXPECT_EQ(lint(authoritySchema("invoiceData.xsd"), docPath), "");
    }

    QString client_valid, crc;
    QString message; // the build's message for the window
};

TEST_F(SzamlaDocument, ForintInvoiceWithEscapedNames)
{
    // The unit "Darab " has a trailing space, one quantity is 1.5, and a name with & must be
    // escaped.
    addInvoice("2020-00001",
               {{"Fék & kuplung", 2, "Darab ", 1000, 27}, {"Munkadíj", 1.5, "Óra", 4000, 27}, {"Könyv", 3, "Darab", 2000, 5}});
    expectGolden(send("2020-00001/BSZ"), "forint.xml");
}

TEST_F(SzamlaDocument, ForeignCurrencyInvoiceComputesHufWithTheFullRate)
{
    // A EUR cash invoice at rate 356.7234; the forint amounts use all four decimals of the rate.
    addInvoice("2020-00002",
               {{"Gépalkatrész", 10, "Darab", 12.5, 27}},
               {{"AVKOD", "V0002"}, {"devizakod", "EUR"}, {"arfolyam", 356.7234}, {"FIZMOD", "Készpénz"}},
               true);
    expectGolden(send("2020-00002/DEV"), "deviza.xml");
}

TEST_F(SzamlaDocument, ForintCodeFtOfAForeignCurrencyInvoiceIsReportedAsHuf)
{
    addInvoice(
        "2020-00005", {{"Tétel", 1, "Darab", 1000, 27}}, {{"AVKOD", "V0002"}, {"devizakod", "Ft"}, {"arfolyam", 1.0}}, true);
    const QString doc = send("2020-00005/DEV");
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("<currencyCode>HUF</currencyCode>")) << text.constData();
    EXPECT_EQ(client_valid, "Valid");
}

TEST_F(SzamlaDocument, StornoReferencesTheCancelledInvoiceAndItsLines)
{
    // The STORNO reference has surrounding spaces, and all quantities are negative.
    addInvoice("2020-00003",
               {{"Fék & kuplung", -2, "Darab", 1000, 27}, {"Munkadíj", -1, "Óra", 4000, 27}, {"Könyv", -1, "Darab", 2000, 5}},
               {{"STORNO", " MK/2020-00001 "}});
    expectGolden(send("2020-00003/BSZ"), "storno.xml");
}

TEST_F(SzamlaDocument, ZeroRateLineAndOwnUnitOfMeasure)
{
    // aktho is the exemption text the document writes into vatExemption, as the escaping test
    // below shows. It is set here for the zero-rate lines.
    settings().aktho = "AAM";
    addInvoice("2020-00004",
               {{"Tanfolyam", 1, "Alkalom", 50000, 0}, {"Jegyzet", 2, "Saját", 1500, 0}, {"Posta", 1, "Csomag", 100, 7}});
    expectGolden(send("2020-00004/BSZ"), "nulla_afa.xml");
}

TEST_F(SzamlaDocument, SendRecordHoldsBuyerTotalsVerdictAndChecksumOfTheBase64File)
{
    addInvoice("2020-00002",
               {{"Gépalkatrész", 10, "Darab", 12.5, 27}},
               {{"AVKOD", "V0002"}, {"devizakod", "EUR"}, {"arfolyam", 356.72}, {"SZAMLFT", 125.4}, {"AFA_ERTEK", 33.6}},
               true);
    const QString doc = send("2020-00002/DEV");
    const QByteArray b64 = [&] {
        QFile f(path("xml_most/2020-00002DEV/szamla_base64_encode.txt"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QByteArray bytes = [&] {
        QFile f(doc);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Base64 uses four characters per started group of three bytes, plus the CRLF that ends the
    // file.
    EXPECT_EQ(b64.size(), 4 * ((bytes.size() + 2) / 3) + 2);
    EXPECT_TRUE(b64.endsWith("\r\n"));
    EXPECT_EQ(QByteArray::fromBase64(b64.trimmed()), bytes);
    // The checksum covers the base64 text including its closing CRLF.
    EXPECT_EQ(crc, NavCrypto::crc32Text(b64));

    QSqlQuery q = db::Database::instance().exec(
        "SELECT szamla_valid, avkod, avnev, mindosszesen_ft, afa_ertek_ft, crcszam FROM nav_online_szamlak");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Valid");
    EXPECT_EQ(q.value(1).toString(), "V0002");
    // NEV1 and NEV2 are joined with a space, so the empty NEV2 leaves a trailing space.
    EXPECT_EQ(q.value(2).toString(), "Wiener Handel GmbH ");
    // The currency totals with their cents, times the exchange rate, in forints and fillér.
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 56718.48); // (125,40 + 33,60) × 356,72
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 11985.79); // 33,60 × 356,72 = 11 985,792
    EXPECT_EQ(q.value(5).toString(), crc);
}

// The send record's forint figures of each kind of invoice: a currency's cents count before the
// rate is applied; a forint invoice's header is taken in whole forints.
TEST_F(SzamlaDocument, MendedFault_SendRecordForintFiguresAreTheCurrencyAmountsTimesTheRate)
{
    struct Case {
        const char* kod;
        bool deviza;
        const char* devizakod;
        double rate, net, vat;
        double gross_ft, vat_ft;
    };
    // EUR case: (10.00 + 2.10) × 385.5 = 4664.55 and 2.10 × 385.5 = 809.55, whereas whole euros
    // would give 12 × 385.5 and 2 × 385.5. USD case: 0.27 × 351.27 = 94.8429, rounded to 94.84.
    // Forint case: the header's 1000.4 and 270.4 are taken as 1000 and 270, so gross is 1270.
    const Case cases[] = {
        {"2026-00002", true, "EUR", 385.5, 10.0, 2.10, 4664.55, 809.55},     // not 4626 and 771
        {"2026-00003", true, "EUR", 385.5, -10.0, -2.10, -4664.55, -809.55}, // amounts below zero
        {"2026-00004", true, "USD", 351.27, 0.99, 0.27, 442.6, 94.84},       // 1,26 × 351,27 = 442,6002
        {"2026-00005", false, "", 1.0, 1000.4, 270.4, 1270.0, 270.0},        // forint: whole forints
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kod);
        QVariantMap header{{"AVKOD", "V0002"}, {"SZAMLFT", c.net}, {"AFA_ERTEK", c.vat}};
        if (c.deviza) {
            header.insert("devizakod", c.devizakod);
            header.insert("arfolyam", c.rate);
        }
        // One line of quantity ±1 at |net|, so the line total carries the header's sign.
        addInvoice(c.kod, {{"Tétel", c.net < 0 ? -1.0 : 1.0, "Darab", std::abs(c.net), 27}}, header, c.deviza);
        // Currency invoices are keyed with "/DEV" and forint invoices with "/BSZ".
        const QString key = QString::fromLatin1(c.kod) + (c.deviza ? "/DEV" : "/BSZ");
        send(key);
        const auto row = db::Database::instance().keptRow(
            "SELECT mindosszesen_ft, afa_ertek_ft FROM nav_online_szamlak WHERE szamlaszam = ?", {key});
        ASSERT_EQ(row.size(), 2);
        EXPECT_DOUBLE_EQ(row[0].toDouble(), c.gross_ft);
        EXPECT_DOUBLE_EQ(row[1].toDouble(), c.vat_ft);
    }
}

TEST_F(SzamlaDocument, MendedFault_RejectedDocumentIsMarkedHibasAndNamesTheWrongFieldInHungarian)
{
    addInvoice("2020-00005", {{"Csavar", 1, "", 10, 27}}); // empty own unit: not allowed
    send("2020-00005/BSZ");
    EXPECT_EQ(client_valid, "Hibás!");
    // Each message line names the item number, the field in Hungarian with its schema element in
    // parentheses, and the problem.
    EXPECT_EQ(message,
              "A számla adatai nem felelnek meg a NAV előírásainak:\r"
              "- A(z) 1. tétel, mennyiségi egység (unitOfMeasureOwn): üres, pedig ki kell tölteni");
    // The validator's own report, with its paths, is kept in the send record only.
    const QString raw = db::Database::instance().scalar("SELECT szamla_value_hibanev FROM nav_online_szamlak").toString();
    EXPECT_TRUE(raw.contains("Schemas validity error")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("szamla.xml"));
    // Unattended, the same verdict comes without a message.
    settings().automata_mod = true;
    send("2020-00005/BSZ");
    EXPECT_EQ(client_valid, "Hibás!");
    EXPECT_TRUE(message.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the client shows nothing itself";
}

// The validator's English, as xmllint writes it, in the words of the invoice; each case is
// a report line and the line of the message it gives.
TEST(SchemaReport, MendedFault_XmllintReportIsToldInHungarianWithoutPaths)
{
    const QByteArray doc = "<InvoiceData>\n<supplierInfo>\n<supplierTaxNumber>\n<taxpayerId>11111111</taxpayerId>\n"
                           "</supplierTaxNumber>\n</supplierInfo>\n<customerInfo>\n<customerTaxNumber>\n"
                           "<taxpayerId>1234567</taxpayerId>\n</customerTaxNumber>\n<customerName>A &amp; B "
                           "Kereskedelmi Kft.</customerName>\n<postalCode>10</postalCode>\n</customerInfo>\n"
                           "<invoiceLines>\n<line>\n<lineNumber>1</lineNumber>\n<lineDescription>Fék</lineDescription>\n"
                           "</line>\n<line>\n<lineNumber>2</lineNumber>\n<lineDescription></lineDescription>\n"
                           "<unitPrice>  abc</unitPrice>\n</line>\n</invoiceLines>\n</InvoiceData>\n";
    // A path prefix as xmllint prints it; the Hungarian text must not contain it.
    const char* at = "/home/user/varnolt/xml_most/2026-00001BSZ/szamla.xml:";
    const char* e = ": Schemas validity error : Element '{http://schemas.nav.gov.hu/OSA/2.0/data}";
    struct Case {
        QString report;
        const char* says;
    };
    const Case cases[] = {
        {QString(at) + "9: element taxpayerId" + e
             + "taxpayerId': [facet 'pattern'] The value '1234567' is not accepted "
               "by the pattern '[0-9]{8}'.",
         "- A vevő, adószám (taxpayerId): a(z) \"1234567\" érték nem megfelelő alakú"},
        {QString(at) + "4: element taxpayerId" + e
             + "taxpayerId': [facet 'pattern'] The value '1111111' is not accepted "
               "by the pattern '[0-9]{8}'.",
         "- Az eladó, adószám (taxpayerId): a(z) \"1111111\" érték nem megfelelő alakú"},
        {QString(at) + "11: element customerName" + e
             + "customerName': [facet 'maxLength'] The value has a length of "
               "'600'; this exceeds the allowed maximum length of '512'.",
         "- A vevő, név (customerName): túl hosszú: 600 karakter, legfeljebb 512 lehet (\"A & B Kereskedelmi Kft.\")"},
        {QString(at) + "12: element postalCode" + e
             + "postalCode': [facet 'pattern'] The value '10' is not accepted by "
               "the pattern '[A-Z0-9][A-Z0-9\\s\\-]{1,8}[A-Z0-9]'.",
         "- A vevő, irányítószám (postalCode): a(z) \"10\" érték nem megfelelő alakú"},
        {QString(at) + "21: element lineDescription" + e
             + "lineDescription': [facet 'pattern'] The value '' is not "
               "accepted by the pattern '.*[^\\s].*'.",
         "- A(z) 2. tétel, megnevezés (lineDescription): üres, pedig ki kell tölteni"},
        {QString(at) + "22: element unitPrice" + e
             + "unitPrice': '  abc' is not a valid value of the atomic type "
               "'{http://schemas.nav.gov.hu/OSA/2.0/data}Quantity'.",
         "- A(z) 2. tétel, egységár (unitPrice): a(z) \"abc\" érték nem megfelelő alakú"},
        {QString(at) + "11: element customerAddress" + e
             + "customerAddress': This element is not expected. Expected is "
               "( {http://schemas.nav.gov.hu/OSA/2.0/data}customerName ).",
         "- A vevő, cím (customerAddress): előtte hiányzik: név (customerName)"},
        {QString(at) + "15: element line" + e
             + "line': Missing child element(s). Expected is ( "
               "{http://schemas.nav.gov.hu/OSA/2.0/data}lineExpressionIndicator ).",
         "- A(z) 1. tétel, tétel adatai (line): hiányzik belőle: lineExpressionIndicator"},
    };
    for (const Case& c : cases) {
        // Each report ends with xmllint's "fails to validate" line, which adds no line to the
        // message.
        const QString said = XmlCheck::explain(c.report + "\n" + at + " fails to validate\n", doc);
        // The customerName line quotes the element's text taken from the document, unescaped,
        // since the report gives only its length. The unitPrice value is quoted trimmed.
        EXPECT_EQ(said, "A számla adatai nem felelnek meg a NAV előírásainak:\r" + QString::fromUtf8(c.says));
        EXPECT_FALSE(said.contains("/home/user")) << c.says;
    }

    // Two messages of one value make one line; a document that is no XML says so.
    const QString twice = cases[0].report + "\n" + QString(at) + "9: element taxpayerId" + e
        + "taxpayerId': '1234567' is not a valid value of the atomic type 'TaxpayerIdType'.\n";
    EXPECT_EQ(XmlCheck::explain(twice, doc).count('\r'), 1);
    // A parser error yields only the not-XML sentence, without a heading.
    EXPECT_EQ(XmlCheck::explain(QString(at) + "1: parser error : Start tag expected, '<' not found\nabc\n^\n"),
              "A számla adatállománya nem olvasható XML dokumentum.");
    // The check's own Hungarian words pass as they are.
    EXPECT_EQ(XmlCheck::explain("Az xml ellenőrzése nem fejeződött be időben.\n\r"),
              "Az xml ellenőrzése nem fejeződött be időben.");
}

TEST_F(SzamlaDocument, InvoiceWithoutItemsHasEmptyLinesAndZeroTotals)
{
    // With no items the lines element is empty, the net total prints as 0.00 padded to nine
    // characters, and no per-rate summary is written.
    addInvoice("2020-00006", {});
    const QString doc = send("2020-00006/BSZ");
    const QString text = readText("xml_most/2020-00006BSZ/szamla.xml");
    EXPECT_TRUE(text.contains("<invoiceLines>\n</invoiceLines>\n"));
    EXPECT_TRUE(text.contains("<invoiceNetAmount>     0.00</invoiceNetAmount>"));
    EXPECT_FALSE(text.contains("summaryByVatRate"));
}

// The authority refuses an invoice without lines; the program's own check must refuse it first,
// and say why in Hungarian, in both currencies.
TEST_F(SzamlaDocument, MendedFault_InvoiceWithoutLinesIsRefusedByTheLocalCheckInHungarian)
{
    struct Case {
        const char* key;
        bool deviza;
    };
    for (const Case& c : {Case{"2020-00006/BSZ", false}, Case{"2020-00007/DEV", true}}) {
        SCOPED_TRACE(c.key);
        // The first ten characters of the key are the invoice number.
        const QString kod = QString(c.key).left(10);
        addInvoice(kod,
                   {},
                   c.deviza ? QVariantMap{{"AVKOD", "V0002"}, {"devizakod", "EUR"}, {"arfolyam", 356.7}} : QVariantMap{},
                   c.deviza);
        send(c.key);
        EXPECT_EQ(client_valid, "Hibás!");
        // Both problems come in one message: no lines at all, and the per-rate summary missing
        // before the net total.
        EXPECT_EQ(message,
                  "A számla adatai nem felelnek meg a NAV előírásainak:\r"
                  "- A számla, tételek (invoiceLines): nincs egyetlen tétele sem; tétel nélküli számla nem küldhető be\r"
                  "- A számla, nettó összesen (invoiceNetAmount): előtte hiányzik: ÁFA-kulcsonkénti összesítés "
                  "(summaryByVatRate)");
    }
}

TEST_F(SzamlaDocument, InvoiceWithoutBuyerCodeDoesNotBorrowTheFirstCustomer)
{
    // An empty AVKOD must not fall back to V0001. Neither its escaped name nor its tax number may
    // appear, and a nameless buyer fails the check.
    addInvoice("2020-00008", {{"Könyv", 1, "Darab", 100, 5}}, {{"AVKOD", ""}});
    send("2020-00008/BSZ");
    const QString text = readText("xml_most/2020-00008BSZ/szamla.xml");
    EXPECT_FALSE(text.contains("A &lt;B&gt; Kft."));
    EXPECT_FALSE(text.contains("12345678"));
    EXPECT_EQ(client_valid, "Hibás!"); // a buyer without a name does not pass the check
}

TEST_F(SzamlaDocument, ControlCharactersPastedIntoAsciiNamesLeaveTheDocumentWellFormed)
{
    // Control characters in the buyer's name, the address and an item name are removed without
    // replacement, giving "KovacsKft Bt" and "CsavarM6".
    addCustomer({{"KOD", "V0003"},
                 {"NEV1", QString("Kovacs") + QChar(0x01) + "Kft"},
                 {"NEV2", "Bt"},
                 {"IRSZAM", "1011"},
                 {"VAROS", "Budapest"},
                 {"CIM", QString("Fo utca") + QChar(0x0B) + "3."},
                 {"ADOSZAM", "12345678-2-41"},
                 {"orszagkod", "HU"}});
    addInvoice("2020-00009", {{QString("Csavar") + QChar(0x1F) + "M6", 1, "Darab", 100, 27}}, {{"AVKOD", "V0003"}});
    send("2020-00009/BSZ");
    const QString text = readText("xml_most/2020-00009BSZ/szamla.xml");
    QXmlStreamReader r(text);
    while (!r.atEnd())
        r.readNext();
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_TRUE(text.contains("<customerName>KovacsKft Bt</customerName>"));
    EXPECT_TRUE(text.contains("<lineDescription>CsavarM6</lineDescription>"));
}

TEST_F(SzamlaDocument, MissingInvoiceIsNeverValid)
{
    addInvoice("2020-00001", {{"Könyv", 1, "Darab", 100, 5}});
    // No such invoice, or a kind whose tables this database does not hold.
    for (const char* key : {"2020-09999/BSZ", "2020-00001/ESZ", "2020-00001/DEV", "/BSZ"}) {
        SCOPED_TRACE(key);
        send(key);
        EXPECT_EQ(client_valid, "Hibás!");
        EXPECT_EQ(message, "A számla nem található: " + QString(key).left(10));
    }
}

// The schema check: a stale or missing verdict never counts as "validates".
class SchemaCheck : public NavTest {
protected:
    void script(const QByteArray& body)
    {
        // ValidXML runs this script from the work directory. The script's $1 is the schema and $2
        // the document, and it leaves its verdict in valid.txt.
        QFile f(path("xmlchk.sh"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    void TearDown() override
    {
        // Sets the timeout back to 30000 ms, because one test lowers it to 300.
        XmlCheck::setTimeoutMs(30000);
        NavTest::TearDown();
    }
};

TEST_F(SchemaCheck, NoScriptMeansValid)
{
    QFile::remove(path("xmlchk.sh"));
    // Without the script the check answers "OK".
    EXPECT_EQ(XmlCheck::ValidXML(path("a.xml"), path("b.xsd")), "OK");
}

TEST_F(SchemaCheck, FirstLineDecidesAndTheReportKeepsEveryLine)
{
    // The first line of valid.txt decides: ending in " validates" means "OK". Otherwise every line
    // is returned followed by "\n\r", and an empty file gives just "\n\r".
    script("echo \"$2 validates\" > valid.txt\n");
    EXPECT_EQ(XmlCheck::ValidXML(path("xml_most/2020-00001BSZ/szamla.xml"), path("s.xsd")), "OK");
    script("printf 'hiba 1\\nhiba 2\\nszamla.xml validates\\n' > valid.txt\n");
    EXPECT_EQ(XmlCheck::ValidXML(path("szamla.xml"), path("s.xsd")), "hiba 1\n\rhiba 2\n\rszamla.xml validates\n\r");
    script(": > valid.txt\n");
    EXPECT_EQ(XmlCheck::ValidXML(path("szamla.xml"), path("s.xsd")), "\n\r");
}

TEST_F(SchemaCheck, StaleVerdictOfAnEarlierRunIsNotReadAsValid)
{
    // A valid.txt left over from an earlier run says "validates", but this run writes no report.
    // The old file must not count as this run's verdict.
    QFile old(path("valid.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("/x/szamla.xml validates\n");
    old.close();
    script("exit 0\n"); // writes no report
    EXPECT_NE(XmlCheck::ValidXML(path("szamla.xml"), path("s.xsd")), "OK");
}

TEST_F(SchemaCheck, CheckThatDoesNotFinishIsNotValid)
{
    XmlCheck::setTimeoutMs(300);
    // The script sleeps for 5 s against a 300 ms limit. The result is the timeout text followed by
    // "\n\r".
    script("sleep 5\necho \"$2 validates\" > valid.txt\n");
    const QString r = XmlCheck::ValidXML(path("szamla.xml"), path("s.xsd"));
    EXPECT_EQ(r, "Az xml ellenőrzése nem fejeződött be időben.\n\r");
}

TEST_F(SchemaCheck, ValuesReachTheScriptAsArgumentsNotAsCommandText)
{
    script("printf '%s\\n' \"$1\" \"$2\" > args.txt; echo \"$2 validates\" > valid.txt\n");
    // A path with spaces, ';', quotes and $(...) must reach the script unchanged as one argument
    // and run nothing.
    const QString odd = path("a b;touch pwned;'$(id)'.xml");
    XmlCheck::ValidXML(odd, path("s.xsd"));
    EXPECT_EQ(readText("args.txt"), path("s.xsd") + "\n" + odd + "\n");
    EXPECT_FALSE(QFile::exists(path("pwned")));
}

TEST_F(SzamlaDocument, ExemptionInvoiceNumberAndStornoReferenceAreEscapedToo)
{
    // aktho, kod_hosszu and STORNO are escaped in vatExemption, invoiceNumber and
    // originalInvoiceNumber respectively.
    settings().aktho = "A&M";
    addInvoice("2020-00007", {{"Tanfolyam", -1, "Darab", 100, 0}}, {{"kod_hosszu", "MK<7>"}, {"STORNO", "MK&1"}});
    send("2020-00007/BSZ");
    const QString text = readText("xml_most/2020-00007BSZ/szamla.xml");
    EXPECT_TRUE(text.contains("<vatExemption>A&amp;M</vatExemption>"));
    EXPECT_TRUE(text.contains("<invoiceNumber>MK&lt;7&gt;</invoiceNumber>"));
    EXPECT_TRUE(text.contains("<originalInvoiceNumber>MK&amp;1</originalInvoiceNumber>"));
    EXPECT_EQ(client_valid, "Valid");
}

// The check runs against the authority's published schema, shipped unchanged with its licence
// notice, and a working directory prepared for the program gets both, also over an older schema.
TEST(ShippedSchema, IsTheAuthoritysPublishedSchemaWithItsLicenceNotice)
{
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString shipped = QStringLiteral(VARNOLT_SOURCE_DIR "/templates/xml_most/");
    // The licence notice is checked before the skip, so this part runs even without the
    // authority's files. The schema is then compared byte for byte.
    const QByteArray notice = bytes(shipped + "LICENCE.md");
    EXPECT_TRUE(notice.contains("Copyright (c) 2019 Nemzeti Adó - és Vámhivatal"));
    EXPECT_TRUE(notice.contains("The above copyright notice and this permission notice shall be included"));
    if (NavTest::authorityDir().isEmpty())
        GTEST_SKIP() << kNoAuthorityFiles;
    EXPECT_EQ(bytes(shipped + "invoicedata.xsd"), bytes(NavTest::authorityDir() + "/schemas/invoiceData.xsd"));
    EXPECT_EQ(notice, bytes(NavTest::authorityDir() + "/LICENCE.md"));
}

TEST(ShippedSchema, PreparedWorkingDirectoryGetsTheSchemaAndNoticeAndKeepsTheUsersFiles)
{
    // Sets up a work directory holding an older schema, an invoice document and a user's layout
    // file. It then runs tools/prepare-workdir.sh on it and gives it up to 30 s.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("xml_most/2020-00001BSZ")));
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("xml_most/invoicedata.xsd", "<xs:schema/>"); // an older edition's own subset
    write("xml_most/2020-00001BSZ/szamla.xml", "<InvoiceData/>");
    write("szamla_en.lrf", "a layout of the user's");
    QProcess p;
    p.start("bash", {QStringLiteral(VARNOLT_SOURCE_DIR "/tools/prepare-workdir.sh"), dir.path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const auto read = [&](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString shipped = QStringLiteral(VARNOLT_SOURCE_DIR "/templates/xml_most/");
    // The schema and notice are replaced by the shipped copies, while the invoice document and the
    // layout file keep their contents.
    EXPECT_EQ(read(dir.filePath("xml_most/invoicedata.xsd")), read(shipped + "invoicedata.xsd"));
    EXPECT_EQ(read(dir.filePath("xml_most/LICENCE.md")), read(shipped + "LICENCE.md"));
    EXPECT_EQ(read(dir.filePath("xml_most/2020-00001BSZ/szamla.xml")), "<InvoiceData/>");
    EXPECT_EQ(read(dir.filePath("szamla_en.lrf")), "a layout of the user's");
}
