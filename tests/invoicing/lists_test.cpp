// The six invoice lists and the two turnover reports over one small fixture: forint and
// foreign-currency invoices, a storno, an unpaid invoice, seed headers, items without a
// product or customer code, a foreign-currency item without its header and one with a
// date that does not exist. Expected totals are added up here from the fixture itself.
#include "InvoiceFixture.h"
#include "PdfText.h"
#include "PrintedFields.h"
#include "invoicing/InvoiceLists.h"
#include "invoicing/TurnoverReports.h"
#include "core/db/Schema.h"
#include <QSqlQuery>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimeZone>
#include <ctime>
#include <cmath>

namespace {

// One row of an invoice header table: deviza picks mszkifej_deviza over mszkifej in SetUp, and an
// empty avkod makes the row a seed that no list may print.
struct Header {
    bool deviza;
    const char* kod;
    const char* avkod; // empty: a seed header
    const char* datum; // ISO, empty for none
    const char* telj;
    const char* fizhat;
    const char* teljesitve;
    const char* fizmod;
    // Amounts are in the invoice's own currency. Only foreign-currency headers use rate, to turn
    // those amounts into forints; forint headers carry 1. Storno headers carry negative amounts.
    double netto, afa, brutto, rate;
    const char* devizakod;
};

// 2020.01.01 - 2020.03.31 is the period of most cases.
const Header kHeaders[] = {
    {false, "2020-00001", "", "", "", "", "", "", 0, 0, 0, 1, ""}, // year-change seed
    {false, "2020-00002", "V0001", "2020-01-15", "2020-01-14", "2020-01-23", "", "Átutalás", 3000, 810, 3810, 1, "HUF"},
    {false, "2020-00003", "V0002", "2020-03-31", "2020-04-02", "2020-03-31", "2020-03-31", "Készpénz", 1000, 50, 1050, 1, "HUF"},
    {false, "2020-00004", "V0001", "2020-04-01", "2020-03-30", "2020-04-09", "", "Átutalás", 999, 269.73, 1268.73, 1, "HUF"},
    {false,
     "2020-00005",
     "V0001",
     "2020-02-10",
     "2020-02-10",
     "2020-02-10",
     "2020-02-10",
     "Átutalás",
     -3000,
     -810,
     -3810,
     1,
     "HUF"},                                                                 // storno of 00002
    {false, "2020-00006", "", "2020-02-01", "", "", "", "", 0, 0, 0, 1, ""}, // a seed that carries a date
    {false, "2019-00099", "V0002", "2019-12-31", "2019-12-31", "2020-01-08", "", "Átutalás", 100, 27, 127, 1, "HUF"},
    {true, "2020-00001", "", "", "", "", "", "", 0, 0, 0, 0, ""}, // seed
    {true, "2020-00002", "V0002", "2020-02-15", "2020-02-15", "2020-02-23", "", "Átutalás", 80, 20, 100, 400, "EUR"},
    {true,
     "2020-00003",
     "V0001",
     "2020-03-01",
     "2020-03-01",
     "2020-03-01",
     "2020-03-05",
     "Készpénz",
     10,
     2.7,
     12.7,
     350.5,
     "USD"},
};

// One invoice item, written to mktet_deviza or mktet. It is tied to its header only through kod,
// which rateOf uses to look up a foreign-currency rate.
struct Item {
    bool deviza;
    const char* kod;
    const char* avkod;
    const char* cikkszam;
    const char* datum; // forint ISO, foreign currency "yyyy.mm.dd"
    // keszlet is the quantity and is negative on a storno. afa is a VAT percent, so 27 turns net
    // into net × 1.27.
    double keszlet, egysegar, afa;
};

// The forint items 00007 and 00008 have no header, and the turnover sums below still count them.
// Only foreign-currency items need a header, for its rate.
const Item kItems[] = {
    {false, "2020-00002", "V0001", "C0001", "2020-01-15", 3, 1000, 27},
    {false, "2020-00003", "V0002", "C0002", "2020-03-31", 2, 500, 5},    // on the closing date
    {false, "2020-00004", "V0001", "C0001", "2020-04-01", 1, 999, 27},   // a day after
    {false, "2020-00005", "V0001", "C0001", "2020-02-10", -3, 1000, 27}, // storno
    {false, "2020-00007", "V0002", "", "2020-02-01", 1, 700, 27},        // no product code
    {false, "2020-00008", "", "C0002", "2020-02-02", 1, 100, 27},        // no customer code
    {false, "2019-00099", "V0002", "C0002", "2019-12-31", 1, 100, 27},   // a day before
    {true, "2020-00002", "V0002", "C0002", "2020.02.15", 2, 10, 27},
    {true, "2020-00003", "V0001", "C0002", "2020.03.01", 1, 10, 0},
    {true, "2020-00099", "V0001", "C0001", "2020.02.20", 1, 50, 27}, // its header is missing
    {true, "2020-00003", "V0001", "C0001", "2020.02.30", 1, 10, 27}, // no such day
};

// Both bounds are inclusive: the item dated 2020-03-31 counts, while 2020-04-01 and 2019-12-31
// fall outside.
const QDate kFrom(2020, 1, 1);
const QDate kTo(2020, 3, 31);

// Gives the rate of the foreign-currency header whose kod matches. Forint headers are skipped even
// when a forint header has the same kod, as 2020-00002 does.
double rateOf(const char* kod)
{
    for (const Header& h : kHeaders)
        if (h.deviza && QLatin1String(h.kod) == QLatin1String(kod))
            return h.rate;
    // NaN tells callers that no header exists, as for 2020-00099. The turnover tests then leave
    // the item out.
    return std::nan("");
}

// Parses the item date in its table's own format. Foreign-currency dates need dots, so an ISO
// string there would not parse.
bool inPeriod(const Item& i)
{
    const QDate d = i.deviza ? QDate::fromString(QLatin1String(i.datum), QStringLiteral("yyyy.MM.dd"))
                             : QDate::fromString(QLatin1String(i.datum), Qt::ISODate);
    // "2020.02.30" parses to an invalid QDate and so counts as outside every period.
    return d.isValid() && d >= kFrom && d <= kTo;
}

// "12 345 Ft": whole forints, thousands apart, as the sums are printed.
QString ft(double v)
{
    // Rounds to whole forints before grouping, so ft(1268.73) prints "1 269 Ft".
    const qint64 n = qint64(std::llround(v));
    QString digits = QString::number(std::abs(n));
    // Inserts a space every three digits from the right. For "1234567", i=4 gives "1234 567" and
    // i=1 gives "1 234 567". The loop stops at i=0, so no space ever leads.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u' ');
    return (n < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(" Ft");
}

QString two(double v) // "3 810,00"
{
    // Works on the absolute value in whole hundredths. -3810 becomes 381000 cents, which prints as
    // "-3 810,00" with the sign taken from v.
    const qint64 cents = qint64(std::llround(std::abs(v) * 100));
    QString digits = QString::number(cents / 100);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u' ');
    return (v < 0 ? QStringLiteral("-") : QString()) + digits + u',' + QStringLiteral("%1").arg(cents % 100, 2, 10, QChar(u'0'));
}

// An empty fixture string goes to the database as NULL rather than as ''. Seed headers therefore
// have no dates at all.
QVariant isoOrNull(const char* s) { return *s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

// Fixture that fills the database with kHeaders and kItems before each test and renders reports to
// PDF text.
class ListsTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, since settings() and the database it prepares are used
        // right after.
        InvoiceTest::SetUp();
        settings().tulajdonos = QStringLiteral("Próba Kereskedő Kft.");
        settings().lablec_sor = QStringLiteral("Lábléc sora");
        // All fixture rows go in under one transaction and become visible together at commit.
        db::Transaction t;
        for (const Header& h : kHeaders) {
            // kod_hosszu is the printed number. numbersIn looks for this "/BSZ" or "/DEV" suffix
            // to find invoice numbers in a PDF.
            const QString long_ = QString::fromUtf8(h.kod) + (h.deviza ? QStringLiteral("/DEV") : QStringLiteral("/BSZ"));
            // The printed customer name is derived from the code, so "Vevő V0001" in the list line
            // test comes from here. Seeds get an empty name.
            const QString name = *h.avkod ? QStringLiteral("Vevő ") + QString::fromUtf8(h.avkod) : QString();
            db::Database::instance().exec(
                QStringLiteral("INSERT INTO %1 (KOD, kod_hosszu, AVKOD, AVNEV1, DATUM, TELJ_DAT, FIZ_HAT, TELJESITVE, "
                               "FIZMOD, SZAMLFT, AFA_ERTEK, MINDOSSZESEN, ARFOLYAM, DEVIZAKOD) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(h.deviza ? QStringLiteral("mszkifej_deviza") : QStringLiteral("mszkifej")),
                {QString::fromUtf8(h.kod),
                 long_,
                 QString::fromUtf8(h.avkod),
                 name,
                 isoOrNull(h.datum),
                 isoOrNull(h.telj),
                 isoOrNull(h.fizhat),
                 isoOrNull(h.teljesitve),
                 QString::fromUtf8(h.fizmod),
                 h.netto,
                 h.afa,
                 h.brutto,
                 h.rate,
                 QString::fromUtf8(h.devizakod)});
        }
        // Item dates are stored as the raw strings, so foreign-currency rows keep "yyyy.mm.dd" and
        // the impossible "2020.02.30".
        for (const Item& i : kItems)
            db::Database::instance().exec(
                QStringLiteral("INSERT INTO %1 (KOD, AVKOD, CIKKSZAM, DATUM, KESZLET, EGYSEGAR, AFA, NEV) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 'Tétel')")
                    .arg(i.deviza ? QStringLiteral("mktet_deviza") : QStringLiteral("mktet")),
                {QString::fromUtf8(i.kod),
                 QString::fromUtf8(i.avkod),
                 QString::fromUtf8(i.cikkszam),
                 QString::fromUtf8(i.datum),
                 i.keszlet,
                 i.egysegar,
                 i.afa});
        t.commit();
    }

    // Writes the report to a PDF under the test directory and returns its extracted text. A failed
    // render is reported, but the text is still read.
    QString render(const std::shared_ptr<const report::PreparedReport>& r, const QString& name)
    {
        const QString file = path(name + QStringLiteral(".pdf"));
        EXPECT_TRUE(report::renderToPdf(*r, file));
        // The PDF's text may set "fi" as one ligature.
        return pdfText(file).normalized(QString::NormalizationForm_KC);
    }

    // Always asks for the fixed period and its printed form. An empty customer means no customer
    // filter.
    QString list(invoicelists::Kind kind, const QString& customer = {})
    {
        invoicelists::Filter f{{kFrom, kTo}, QStringLiteral("2020.01.01"), QStringLiteral("2020.03.31"), customer};
        // The file name carries the kind's number, so each kind gets its own PDF.
        return render(invoicelists::prepare(kind, f), QStringLiteral("lista%1").arg(int(kind)));
    }

    QString turnoverText(turnover::Kind kind)
    {
        turnover::Filter f{{kFrom, kTo}, QStringLiteral("2020.01.01"), QStringLiteral("2020.03.31")};
        return render(turnover::prepare(kind, f), QStringLiteral("forgalom%1").arg(int(kind)));
    }
};

// The invoice numbers a list printed, in printed order.
QStringList numbersIn(const QString& text)
{
    QStringList out;
    // Only a code followed by /BSZ or /DEV matches. Bare codes printed elsewhere, such as in item
    // references, are not counted as listed invoices.
    static const QRegularExpression re(QStringLiteral("\\b(20\\d\\d-\\d{5})/(BSZ|DEV)"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// One parameter set: the list kind and the customer filter text. An empty string means all
// customers.
struct ListCase {
    invoicelists::Kind kind;
    const char* customer;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << "list " << int(c.kind) << ", customer " << c.customer; }

// Parameterised over ListCase, with the database fixture of ListsTest.
class InvoiceListsTest : public ListsTest, public ::testing::WithParamInterface<ListCase> {};

} // namespace

// Which headers each list takes, in which order, and its three sums — expected values
// worked out here from the fixture with the list's own rules.
TEST_P(InvoiceListsTest, ListsTheRightInvoicesWithTheirSums)
{
    // Expected rows and sums are derived from kHeaders with the flags the list itself reports
    // (deviza, dateColumn, unpaid), not hard-coded.
    const ListCase c = GetParam();
    const invoicelists::ListKind& k = invoicelists::listKind(c.kind);
    const QString text = list(c.kind, QString::fromUtf8(c.customer));

    QStringList expected;
    double afa = 0, netto = 0, brutto = 0;
    for (const Header& h : kHeaders) {
        // Headers of the other currency and seed headers (empty avkod) never count.
        if (h.deviza != k.deviza || !*h.avkod)
            continue;
        // The date that places an invoice in the period is DATUM or, for other lists, TELJ_DAT.
        // With TELJ_DAT, forint 00003 (2020-04-02) drops out and 00004 (2020-03-30) comes in.
        const QDate d = QDate::fromString(QLatin1String(QByteArray(k.dateColumn) == "DATUM" ? h.datum : h.telj), Qt::ISODate);
        if (!d.isValid() || d < kFrom || d > kTo)
            continue;
        // Only the first five characters of the filter are compared with the customer code, so
        // "V0001 Kovács" selects V0001.
        if (*c.customer && QByteArray(c.customer).left(5) != QByteArray(h.avkod))
            continue;
        // Unpaid lists drop every header with a TELJESITVE date, such as 00003.
        if (k.unpaid && *h.teljesitve)
            continue;
        expected << QString::fromUtf8(h.kod);
        // Foreign-currency sums are in forints. EUR 00002 adds 20 × 400 = 8 000 VAT and 100 × 400
        // = 40 000 gross.
        afa += h.afa * (k.deviza ? h.rate : 1);
        netto += h.netto * (k.deviza ? h.rate : 1);
        brutto += h.brutto * (k.deviza ? h.rate : 1);
    }
    // The list is expected in invoice number order, which here is plain string order.
    std::sort(expected.begin(), expected.end());
    // A case that lists nothing would let an empty expectation pass.
    ASSERT_FALSE(expected.isEmpty()) << "every case lists something";
    // For the DATUM forint case this is 00002, 00003 and 00005. VAT is 810 + 50 − 810 = 50, net is
    // 1 000 and gross is 1 050, so the storno cancels 00002.
    EXPECT_EQ(numbersIn(text), expected) << text.toStdString();

    EXPECT_TRUE(text.contains(k.title)) << text.toStdString();
    EXPECT_TRUE(text.contains(k.filterLine));
    EXPECT_TRUE(text.contains(QStringLiteral("2020.01.01 - 2020.03.31")));
    EXPECT_TRUE(text.contains(QStringLiteral("Próba Kereskedő Kft.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lábléc sora")));
    EXPECT_TRUE(text.contains(k.dateHeading));
    // The "Dev." column heading appears only on foreign-currency lists.
    EXPECT_EQ(text.contains(QStringLiteral("Dev.")), k.deviza);
    // simplified() folds the PDF's line breaks and runs of spaces to single spaces, so labels and
    // sums can be matched as one phrase.
    const QString simplified = text.simplified();
    EXPECT_TRUE(simplified.contains(QStringLiteral("ÁFA érték összesen: ") + ft(afa))) << simplified.toStdString();
    EXPECT_TRUE(simplified.contains(QStringLiteral("Nettó érték összesen: ") + ft(netto)));
    EXPECT_TRUE(simplified.contains(QStringLiteral("Bruttó érték összesen: ") + ft(brutto)));
    // A filtered list also prints the full filter text it was given.
    if (*c.customer) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.customer)));
    }
}

// Each of the six kinds, plus two customer-filtered cases: one forint and one foreign-currency.
INSTANTIATE_TEST_SUITE_P(AllSix, InvoiceListsTest,
                         ::testing::Values(ListCase{invoicelists::Kind::Issued, ""},
                                           ListCase{invoicelists::Kind::Issued, "V0001 Kovács"},
                                           ListCase{invoicelists::Kind::Completed, ""}, ListCase{invoicelists::Kind::Unpaid, ""},
                                           ListCase{invoicelists::Kind::IssuedDeviza, ""},
                                           ListCase{invoicelists::Kind::CompletedDeviza, ""},
                                           ListCase{invoicelists::Kind::UnpaidDeviza, ""},
                                           ListCase{invoicelists::Kind::IssuedDeviza, "V0001 Kovács és Társa Kft."}));

TEST_F(ListsTest, ListLinesShowTheForintAmountsAndTheRateConvertedOnes)
{
    // A forint line has the number, customer code and name, payment method, gross, VAT, then DATUM
    // and TELJ_DAT.
    const QString forint = list(invoicelists::Kind::Issued).simplified();
    EXPECT_TRUE(forint.contains(QStringLiteral("2020-00002/BSZ V0001 Vevő V0001 Átutalás 3 810,00 Ft 810,00 Ft "
                                               "2020.01.15 2020.01.14")))
        << forint.toStdString();
    // The storno line keeps its minus sign, which also makes the list total of 1 050 smaller than
    // the sum of the positive lines.
    EXPECT_TRUE(forint.contains(QStringLiteral("-3 810,00 Ft"))) << "the storno counts negative";

    // Gross 100 at 400 is 40 000 forints; the currency code has its own column.
    const QString deviza = list(invoicelists::Kind::UnpaidDeviza).simplified();
    // Foreign-currency lines show forint values with two decimals but no "Ft". EUR 00002 gross is
    // 100 × 400 = 40 000 and its VAT is 20 × 400 = 8 000.
    EXPECT_TRUE(deviza.contains(QStringLiteral("2020-00002/DEV V0002 Vevő V0002 EUR Átutalás 40 000,00 8 000,00 "
                                               "2020.02.15 2020.02.23")))
        << deviza.toStdString();
}

TEST_F(ListsTest, SeedHeadersAreNeverListed)
{
    // Kinds 0 to 5 are taken as the six list kinds.
    for (int k = 0; k < 6; ++k) {
        const QString text = list(invoicelists::Kind(k));
        EXPECT_FALSE(text.contains(QStringLiteral("2020-00001/"))) << k;
        // 00006 has a DATUM inside the period, so only its empty customer code keeps it off the
        // lists.
        EXPECT_FALSE(text.contains(QStringLiteral("2020-00006/"))) << k;
    }
}

TEST_F(ListsTest, ListsAreInInvoiceNumberOrderAndRunOntoMorePages)
{
    // The hundred extra headers 00200 down to 00101 are inserted in reverse, so a list that
    // followed insertion order would fail the sort check.
    db::Transaction t;
    for (int i = 200; i > 100; --i) // written backwards
        db::Database::instance().exec(
            QStringLiteral("INSERT INTO mszkifej (KOD, kod_hosszu, AVKOD, AVNEV1, DATUM, TELJ_DAT, FIZMOD, SZAMLFT, "
                           "AFA_ERTEK, MINDOSSZESEN) VALUES (?, ?, 'V0002', 'Nagy Éva', '2020-02-01', '2020-03-01', "
                           "'Átutalás', 100, 27, 127)"),
            {QStringLiteral("2020-%1").arg(i, 5, 10, QChar(u'0')), QStringLiteral("2020-%1/BSZ").arg(i, 5, 10, QChar(u'0'))});
    t.commit();
    // An empty customer means no customer filter.
    invoicelists::Filter f{{kFrom, kTo}, QStringLiteral("2020.01.01"), QStringLiteral("2020.03.31"), {}};
    const QString file = path(QStringLiteral("hosszu.pdf"));
    ASSERT_TRUE(report::renderToPdf(*invoicelists::prepare(invoicelists::Kind::Completed, f), file));
    const QStringList pages = pdfPages(file);
    // 103 rows should need at least three pages.
    ASSERT_GE(pages.size(), 3);
    const QStringList numbers = numbersIn(pdfText(file));
    QStringList sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(numbers, sorted);
    // The extra rows all have TELJ_DAT 2020-03-01, so the list by TELJ_DAT takes them all together
    // with the fixture's three.
    EXPECT_EQ(numbers.size(), 103); // 00002, 00004, the storno 00005 and the hundred
    for (const QString& p : pages)
        EXPECT_TRUE(p.contains(QStringLiteral("Számlaszám"))) << "column headings on every page";
    // Only the last page is checked for the totals.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Bruttó érték összesen:")));
}

// The turnover of each customer and product, worked out here item by item: forint items
// as they are, foreign-currency items at their header's rate, storno items negative;
// items outside the period, without their code, without their header or with a date that
// does not exist are not credited to anybody.
TEST_F(ListsTest, CustomerTurnoverSumsEachCustomersItems)
{
    // Per customer, a (net, gross) pair in forints. Codes not in the map are ignored, so items
    // without a customer code fall out.
    QMap<QString, std::pair<double, double>> expected{{QStringLiteral("V0001"), {0, 0}}, {QStringLiteral("V0002"), {0, 0}}};
    for (const Item& i : kItems) {
        // Out-of-period items are skipped. This drops the invalid "2020.02.30" item even before
        // the header check.
        if (!inPeriod(i) || !*i.avkod || !expected.contains(QLatin1String(i.avkod)))
            continue;
        const double rate = i.deviza ? rateOf(i.kod) : 1;
        // The item whose header is missing, 2020-00099, stops here.
        if (std::isnan(rate))
            continue;
        // The sums come to V0001 net 3 000 − 3 000 + 3 505 = 3 505, gross 3 505 (0 % VAT at
        // 350.5). V0002 comes to net 1 000 + 700 + 8 000 = 9 700, gross 1 050 + 889 + 10 160 = 12
        // 099.
        expected[QLatin1String(i.avkod)].first += i.keszlet * i.egysegar * rate;
        expected[QLatin1String(i.avkod)].second += i.keszlet * i.egysegar * rate * (1 + i.afa / 100);
    }
    const QString text = turnoverText(turnover::Kind::Customers).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Vásárlók forgalma név szerint növekvő sorrendben")));
    double net = 0, gross = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_TRUE(text.contains(QStringLiteral("%1 %2").arg(two(it->first), two(it->second))))
            << it.key().toStdString() << " " << text.toStdString();
        net += it->first;
        gross += it->second;
    }
    // With those sums the total line reads "Összesen: 13 205 Ft 15 604 Ft".
    EXPECT_TRUE(text.contains(QStringLiteral("Összesen: %1 %2").arg(ft(net), ft(gross)))) << text.toStdString();
    // These two lines each count one skipped foreign-currency item: 2020-00099 and the
    // "2020.02.30" one.
    EXPECT_TRUE(text.contains(QStringLiteral("Számlafej nélküli devizás tételek, a forgalomban nem szerepelnek: 1 db")));
    EXPECT_TRUE(text.contains(QStringLiteral("Hibás dátumú devizás tételek, a forgalomban nem szerepelnek: 1 db")));
    EXPECT_TRUE(text.contains(QStringLiteral("Készült: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lábléc sora")));
    // Name order: Kovács before Nagy.
    EXPECT_LT(text.indexOf(QStringLiteral("Kovács és Társa")), text.indexOf(QStringLiteral("Nagy Éva")));
}

// The time a report was made is printed as the user's clock shows it, not as UTC.
TEST_F(ListsTest, MendedFault_KeszultTimeIsLocalTimeNotUtc)
{
    // The old TZ and whether it was set at all are kept, so the scope guard can put back the exact
    // prior environment, unset included.
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Budapest");
    // tzset makes the C library reread TZ. Without it, local time conversion could keep using the
    // old zone.
    tzset();
    // The guard runs on every exit from the test, including a failed expectation, so later tests
    // see the original zone.
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", oldZone);
        else
            qunsetenv("TZ");
        tzset();
    });
    // 09:30 UTC in March is 10:30 in Budapest (summer: 08:30 UTC is 10:30).
    for (const auto& [utc, local] : {std::pair{QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC), "2026.03.10 10:30"},
                                     std::pair{QDateTime(QDate(2026, 7, 1), QTime(8, 30), Qt::UTC), "2026.07.01 10:30"}}) {
        // Each case moves the fixture clock and renders afresh. In March Budapest is UTC+1 and in
        // July UTC+2, so both cases print 10:30.
        clock.set(utc);
        const QString text = turnoverText(turnover::Kind::Customers).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Készült: ") + QString::fromLatin1(local))) << text.toStdString();
    }
}

TEST_F(ListsTest, ProductTurnoverSumsQuantityAndValueOfEachProduct)
{
    // Per product, a pair of quantity and net forint value. Unknown or empty codes fall out.
    QMap<QString, std::pair<double, double>> expected{{QStringLiteral("C0001"), {0, 0}}, {QStringLiteral("C0002"), {0, 0}}};
    for (const Item& i : kItems) {
        if (!inPeriod(i) || !expected.contains(QLatin1String(i.cikkszam)))
            continue;
        const double rate = i.deviza ? rateOf(i.kod) : 1;
        if (std::isnan(rate))
            continue;
        // C0001 gets 3 − 3 = 0 pieces and 0 value. C0002 gets 2 + 1 + 2 + 1 = 6 pieces worth 1 000
        // + 100 + 8 000 + 3 505 = 12 605.
        expected[QLatin1String(i.cikkszam)].first += i.keszlet;
        expected[QLatin1String(i.cikkszam)].second += i.keszlet * i.egysegar * rate;
    }
    const QString text = turnoverText(turnover::Kind::Products).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Termékek forgalma név szerint növekvő sorrendben")));
    // The storno cancels the three screws; the books are 2 forint ones and 3 foreign-currency ones.
    EXPECT_TRUE(text.contains(QStringLiteral("C0001 Csavar M6 0 db 0,00"))) << text.toStdString();
    // QString::arg(double) prints the quantity 6 with no decimals. two gives "12 605,00".
    EXPECT_TRUE(text.contains(QStringLiteral("C0002 Könyv %1 db %2")
                                  .arg(expected[QStringLiteral("C0002")].first)
                                  .arg(two(expected[QStringLiteral("C0002")].second))))
        << text.toStdString();
    // The total is 0 + 12 605, printed as "12 605 Ft".
    EXPECT_TRUE(text.contains(QStringLiteral("Összesen: %1")
                                  .arg(ft(expected[QStringLiteral("C0001")].second + expected[QStringLiteral("C0002")].second))));
}

TEST_F(ListsTest, TurnoverOfItemsWithoutCodeGoesToNobody)
{
    // A product and a customer with an empty code: the items without a code must not land on them.
    db::Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, MEGYSEG) VALUES ('', 'Üres kódú', 'db')"));
    // Register rows with an empty code could match items whose code is also empty. They must still
    // show zero turnover.
    db::Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('', 'Üres kódú vevő')"));
    const QString products = turnoverText(turnover::Kind::Products).simplified();
    EXPECT_TRUE(products.contains(QStringLiteral("Üres kódú 0 db 0,00"))) << products.toStdString();
    const QString customers = turnoverText(turnover::Kind::Customers).simplified();
    EXPECT_TRUE(customers.contains(QStringLiteral("Üres kódú vevő 0,00 0,00"))) << customers.toStdString();
}

TEST_F(ListsTest, TurnoverIsTheSameOnASecondRunAndWritesNothing)
{
    // The stored turnover columns of every customer are snapshotted, with NULL shown as 'n', so a
    // report that wrote values would change the string.
    const QString before = db::Database::instance()
                               .scalar(QStringLiteral("SELECT group_concat(COALESCE(ertek, 'n') || '/' || "
                                                      "COALESCE(brutto_ertek, 'n')) FROM ugyfelek"))
                               .toString();
    const QString first = turnoverText(turnover::Kind::Customers);
    // Two runs must print the same text, and the columns must be unchanged after them.
    EXPECT_EQ(turnoverText(turnover::Kind::Customers), first);
    EXPECT_EQ(db::Database::instance()
                  .scalar(QStringLiteral("SELECT group_concat(COALESCE(ertek, 'n') || '/' || "
                                         "COALESCE(brutto_ertek, 'n')) FROM ugyfelek"))
                  .toString(),
              before);
}

// The turnover sums walk the forint items in code order along an index holding the summed
// columns: no sorting of the items and no reading of their wide rows; the register is read
// in one pass. A file of the earlier version gets the indexes when it is opened.
TEST_F(ListsTest, TurnoverSumsWalkTheForintItemsAlongTheirCodeIndex)
{
    // The SQL and its parameters come from rowsQuery, so the plan checked is the one the report
    // runs.
    const turnover::Filter f{{kFrom, kTo}, QStringLiteral("2020.01.01"), QStringLiteral("2020.03.31")};
    const auto plan = [&](turnover::Kind kind) {
        const turnover::Query q = turnover::rowsQuery(kind, f);
        // Column 3 of SQLite's EXPLAIN QUERY PLAN output is the detail text, such as "SCAN mktet
        // USING COVERING INDEX …".
        QSqlQuery p = db::Database::instance().exec(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.params);
        QStringList lines;
        while (p.next())
            lines << p.value(3).toString();
        return lines;
    };
    // Checks both turnover kinds. Each must scan its covering index on mktet and must not touch
    // mktet by a plain scan or a search.
    const auto expectIndexed = [&](const char* when) {
        for (const auto& [kind, index] : {std::pair{turnover::Kind::Customers, "mktet_avkod_forgalom"},
                                          std::pair{turnover::Kind::Products, "mktet_cikkszam_forgalom"}}) {
            const QStringList lines = plan(kind);
            const QString text = lines.join(QStringLiteral(" | "));
            // A covering index means SQLite reads the summed columns from the index and never from
            // the item rows.
            EXPECT_TRUE(lines.contains(QStringLiteral("SCAN mktet USING COVERING INDEX %1").arg(QLatin1String(index))))
                << when << ": " << text.toStdString();
            for (const QString& line : lines)
                EXPECT_FALSE(line == QLatin1String("SCAN mktet") || line.startsWith(QLatin1String("SEARCH mktet ")))
                    << when << ": " << text.toStdString();
            // The register itself is read in one pass, not row by row through its name index.
            EXPECT_TRUE(lines.contains(QLatin1String(kind == turnover::Kind::Customers ? "SCAN u" : "SCAN c")))
                << when << ": " << text.toStdString();
        }
    };
    expectIndexed("new file");
    // Products output is kept so the reopened file can be shown to give the same report.
    const QString before = turnoverText(turnover::Kind::Products);

    auto& d = db::Database::instance();
    // Dropping both indexes and setting user_version to 2 makes the file look like one of that
    // schema version.
    d.exec(QStringLiteral("DROP INDEX mktet_avkod_forgalom"));
    d.exec(QStringLiteral("DROP INDEX mktet_cikkszam_forgalom"));
    d.exec(QStringLiteral("PRAGMA user_version = 2"));
    // The connection is closed so that openWorkingDatabase reopens the file and runs its version
    // check.
    d.close();
    db::Schema::openWorkingDatabase(dir->path());
    // Opening must have brought user_version up to the current schema version, and the indexes
    // back with it.
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA user_version")).toInt(), db::Schema::kVersion);
    expectIndexed("upgraded file");
    EXPECT_EQ(turnoverText(turnover::Kind::Products), before);
}

// "Kiállított számlák számla kelte szerint" printed the storno of an invoice of
// 8 260 104 942 950,13 as "3 260 104 942 950,13 Ft": figures ran out of their boxes to the left,
// the minus and the first digit first, and the other large rows lost their first digit too.
// Every figure of the six lists and the two turnover reports now prints whole inside its box,
// beside names and units as long as the registers take them.
TEST_F(ListsTest, MendedFault_EveryFigureOfTheListsAndTurnoverPrintsWholeWithItsSign)
{
    // A long customer name cut to 80 characters and a product name cut to 60, so name columns are
    // filled as far as these lengths allow.
    const QString buyer =
        QStringLiteral("Kovács és Társa Nemzetközi Szállítmányozási és Kereskedelmi Korlátolt Felelősségű Társaság").left(80);
    const QString product = QStringLiteral("Ásványvíz szénsavmentes, 0,5 literes PET palackban, Kékkúti").left(60);
    auto& d = db::Database::instance();
    d.exec(QStringLiteral("UPDATE ugyfelek SET NEV1 = ? WHERE KOD = 'V0001'"), {buyer});
    d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, MEGYSEG) VALUES ('C0003', ?, 'karton (24 palackos)')"), {product});
    // An invoice and its storno of each kind, unpaid, in the period; the foreign-currency ones
    // in euro at a rate that takes their forint equivalents to the largest amount.
    const struct {
        // Net and VAT go in per header, with gross stored as their sum.
        bool deviza;
        const char* kod;
        double net, vat, rate;
    } headers[] = {
        {false, "2020-00020", 6'504'019'640'118.21, 1'756'085'302'831.92, 1},
        {false, "2020-00021", -6'504'019'640'118.21, -1'756'085'302'831.92, 1},
        {true, "2020-00020", 19'685'039'370.07, 5'314'960'629.92, 399.99},
        {true, "2020-00021", -19'685'039'370.07, -5'314'960'629.92, 399.99},
    };
    // All four headers are dated 2020-03-10 with no TELJESITVE, so every list kind, unpaid
    // included, takes its pair.
    for (const auto& h : headers)
        d.exec(QStringLiteral("INSERT INTO %1 (KOD, kod_hosszu, AVKOD, AVNEV1, DATUM, TELJ_DAT, FIZ_HAT, FIZMOD, SZAMLFT, "
                              "AFA_ERTEK, MINDOSSZESEN, ARFOLYAM, DEVIZAKOD) VALUES (?, ?, 'V0001', ?, '2020-03-10', "
                              "'2020-03-10', '2020-03-18', 'Átutalás', ?, ?, ?, ?, ?)")
                   .arg(h.deviza ? QStringLiteral("mszkifej_deviza") : QStringLiteral("mszkifej")),
               {QString::fromLatin1(h.kod),
                QString::fromLatin1(h.kod) + (h.deviza ? QStringLiteral("/DEV") : QStringLiteral("/BSZ")),
                buyer,
                h.net,
                h.vat,
                h.net + h.vat,
                h.rate,
                h.deviza ? QStringLiteral("EUR") : QStringLiteral("HUF")});
    // The item values are large too: 1234.567 × 5e9 ≈ 6.17e12 on one row, and a quantity near
    // −1e12 at 9.99 on the other. This fills the turnover figures and the quantity column.
    d.exec(QStringLiteral(
        "INSERT INTO mktet (KOD, AVKOD, CIKKSZAM, DATUM, KESZLET, EGYSEGAR, AFA, NEV, MEGYSEG) VALUES "
        "('2020-00020', 'V0001', 'C0003', '2020-03-10', 1234.567, 5000000000, 27, 'Víz', 'karton (24 palackos)'), "
        "('2020-00021', 'V0002', 'C0003', '2020-03-10', -999999999999.999, 9.99, 27, 'Víz', 'karton (24 palackos)')"));

    const invoicelists::Filter lists{{kFrom, kTo}, QStringLiteral("2020.01.01"), QStringLiteral("2020.03.31"), {}};
    const turnover::Filter turnovers{{kFrom, kTo}, QStringLiteral("2020.01.01"), QStringLiteral("2020.03.31")};
    // Each prepared report is paired with a name used for its PDF file and in the trace.
    QList<std::pair<QString, std::shared_ptr<const report::PreparedReport>>> reports;
    for (int k = 0; k < 6; ++k)
        reports.append({QStringLiteral("list %1").arg(k), invoicelists::prepare(invoicelists::Kind(k), lists)});
    reports.append({QStringLiteral("customers"), turnover::prepare(turnover::Kind::Customers, turnovers)});
    reports.append({QStringLiteral("products"), turnover::prepare(turnover::Kind::Products, turnovers)});
    for (const auto& [name, rep] : reports) {
        // SCOPED_TRACE puts the report's name on every failure inside this loop.
        SCOPED_TRACE(name.toStdString());
        const QList<PrintedField> fields = printedFields(*rep, path(name + QStringLiteral(".pdf")));
        ASSERT_FALSE(fields.isEmpty());
        int figures = 0;
        for (const PrintedField& f : fields) {
            // Name and unit fields are checked like figures, since a long name beside a figure
            // could crowd it.
            const bool named = f.name == QLatin1String("RLvevo") || f.field.contains(QLatin1String("[NEV"))
                || f.field.contains(QLatin1String("[MEGYSEG]"));
            if (!f.figure && !named)
                continue;
            // Only real figures count towards the minimum of six per report.
            figures += f.figure;
            // Spaces are ignored, so grouping that PDF text extraction splits or joins still
            // compares equal. The whole printed value, sign included, must be read back.
            EXPECT_EQ(f.read().remove(u' '), QString(f.printed).remove(u' ')) << f.field.toStdString();
            // inside() is the check that the text stays within the field's box.
            EXPECT_TRUE(f.inside()) << f.field.toStdString() << ": \"" << f.read().toStdString() << "\" runs over its box";
        }
        EXPECT_GE(figures, 6);
    }
    // The storno of the forint invoice, as the first list holds it.
    const QList<PrintedField> issued = printedFields(*reports[0].second, path(QStringLiteral("issued.pdf")));
    // Collects every gross value the first list printed.
    QStringList gross;
    for (const PrintedField& f : fieldsOf(issued, QStringLiteral("RLbrutto")))
        gross << f.read();
    // Both the storno and its invoice must show all fourteen digits in full, the minus sign
    // included.
    EXPECT_TRUE(gross.contains(QStringLiteral("-8 260 104 942 950,13 Ft"))) << gross.join(u'|').toStdString();
    EXPECT_TRUE(gross.contains(QStringLiteral("8 260 104 942 950,13 Ft"))) << gross.join(u'|').toStdString();
}
