/*
 * Checks the invoice arithmetic of InvoiceTotals and the header columns InvoiceRegister derives
 * from it, running tables of inputs against expected figures. compute takes WorkItem rows built by
 * the local line helper, a payment mode string and the logika4 flag. The header test instead fills
 * records of an mszkifej Dataset and derives their columns before posting. Each failure is tagged
 * with the case's input or name, since all cases share one loop.
 */
#include "InvoiceFixture.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/InvoiceTotals.h"
#include "core/routines/NumberBounds.h"
#include "core/base/Rounding.h"

TEST(CashRounding, RoundsToZeroOrFiveForints)
{
    // The expected results move in steps of 5: 1232 goes down to 1230 and 1233 up to 1235. An
    // exact tie goes to the multiple of ten, so 1232.5 gives 1230 and 1237.5 gives 1240. Negatives
    // mirror positives, and 2.9 goes up to 5.
    const struct {
        double in, out;
    } cases[] = {
        {1232, 1230},
        {1233, 1235},
        {1234.4, 1235},
        {1237, 1235},
        {1238, 1240},
        {1239.5, 1240},
        {1232.5, 1230},
        {1237.5, 1240},
        {1268.73, 1270},
        {-1268.73, -1270},
        {0.4, 0},
        {0, 0},
        {2.9, 5},
        {-1232, -1230},
        {25, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InvoiceTotals::otrekerekites(c.in), c.out) << c.in;
}

// Every line uses the same article code, so cases differ only in quantity, unit price and VAT
// rate.
static WorkItem line(double qty, double price, double afa)
{
    WorkItem w;
    w.CIKKSZAM = QStringLiteral("C1");
    w.KESZLET = qty;
    w.EGYSEGAR = price;
    w.AFA = afa;
    return w;
}

TEST(InvoiceTotals, ByRateWithCashRounding)
{
    struct Case {
        const char* name;
        QVector<WorkItem> rows;
        const char* fizmod;
        bool logika4;
        double net, vat, gross, a0, a5, a18, a27;
    };
    // 999 at 27 % gives 269.73 VAT and 1268.73 gross, and only cash with logika4 set turns that
    // into 1270. A 25 % line counts in net and VAT (100 + 25, beside 100 + 5 at 5 %) but in none
    // of the four bases. Default rows add nothing, and two halves of 25 at 0 % make 25.
    const Case cases[] = {
        {"empty", {}, "Készpénz", true, 0, 0, 0, 0, 0, 0, 0},
        {"blank rows only", {WorkItem{}, WorkItem{}}, "Készpénz", true, 0, 0, 0, 0, 0, 0, 0},
        {"cash rounded", {line(1, 999, 27)}, "Készpénz", true, 999, 269.73, 1270, 0, 0, 0, 999},
        {"transfer not rounded", {line(1, 999, 27)}, "Átutalás", true, 999, 269.73, 1268.73, 0, 0, 0, 999},
        {"rounding off", {line(1, 999, 27)}, "Készpénz", false, 999, 269.73, 1268.73, 0, 0, 0, 999},
        {"25 % belongs to no base", {line(1, 100, 25), line(2, 50, 5)}, "Átutalás", true, 200, 30, 230, 0, 100, 0, 0},
        {"storno", {line(-1, 999, 27)}, "Készpénz", true, -999, -269.73, -1270, 0, 0, 0, -999},
        {"halves at 0 %", {line(0.5, 25, 0), line(0.5, 25, 0)}, "Készpénz", true, 25, 0, 25, 25, 0, 0, 0},
        {"all rates",
         {line(1, 100, 0), line(1, 100, 5), line(1, 100, 18), line(1, 100, 27)},
         "Átutalás",
         true,
         400,
         50,
         450,
         100,
         100,
         100,
         100},
    };
    for (const Case& c : cases) {
        const auto t = InvoiceTotals::compute(c.rows, QString::fromUtf8(c.fizmod), c.logika4);
        EXPECT_DOUBLE_EQ(t.SZAMLFT, c.net) << c.name;
        EXPECT_NEAR(t.AFA_ERTEK, c.vat, 1e-9) << c.name;
        EXPECT_NEAR(t.MINDOSSZESEN, c.gross, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(t.ALAP0, c.a0) << c.name;
        EXPECT_DOUBLE_EQ(t.ALAP5, c.a5) << c.name;
        EXPECT_DOUBLE_EQ(t.ALAP18, c.a18) << c.name;
        EXPECT_DOUBLE_EQ(t.ALAP27, c.a27) << c.name;
    }
}

// Every figure rounded once to the fillér, a half to the even fillér, from its exact value;
// the lines add up to the bases, the bases and their VAT to the totals. The cases are the
// invoices that stated a total twice or a fillér high.
TEST(InvoiceTotals, MendedFault_EachFigureRoundedOnceAndTheTotalsAddUp)
{
    const double big = 98'765'432'109.87;
    struct Case {
        const char* name;
        QVector<WorkItem> rows;
        const char* net;
        const char* vat;
        const char* gross;
        const char* a27;
    };
    // Builds n identical lines, so rounding per line and rounding once from the sum lead to
    // different figures.
    const auto many = [](int n, double qty, double price, double afa) { return QVector<WorkItem>(n, line(qty, price, afa)); };
    // 2.5 × 4.05 = 10.125 rounds to the even 10.12, and 2.5 × 4.054 = 10.135 rounds to 10.14.
    // Three lines of 0.333 round to 0.33 each, so net is 0.99 and not 1.00. Three bases of 0.05
    // make 0.15, whose 27 % is 0.0405, which rounds to 0.04; line VATs of 0.0135 would give 0.01
    // each, 0.03 in all. Forty lines at big give 1 066 666 666 786.60 as 27 % of the base, while
    // forty line VATs of 26 666 666 669.66 would sum to .40.
    const Case cases[] = {
        {"half a fillér at 0 %", {line(2.5, 4.05, 0)}, "10.12", "0.00", "10.12", "0.00"},
        {"half a fillér to the even one above", {line(2.5, 4.054, 0)}, "10.14", "0.00", "10.14", "0.00"},
        {"lines rounded before they add up", many(3, 0.333, 1, 27), "0.99", "0.27", "1.26", "0.99"},
        {"VAT on the base, not line by line", many(3, 1, 0.05, 27), "0.15", "0.04", "0.19", "0.15"},
        {"27 % of 98 765 432 109,87",
         {line(1, big, 27)},
         "98765432109.87",
         "26666666669.66",
         "125432098779.53",
         "98765432109.87"},
        {"forty such lines",
         many(40, 1, big, 27),
         "3950617284394.80",
         "1066666666786.60",
         "5017283951181.40",
         "3950617284394.80"},
        {"seventy, cancelled",
         many(70, -1, big, 27),
         "-6913580247690.90",
         "-1866666666876.54",
         "-8780246914567.44",
         "-6913580247690.90"},
        {"the largest price seven times",
         many(7, 1, numberbounds::kPrice, 27),
         "6999999999999.93",
         "1889999999999.98",
         "8889999999999.91",
         "6999999999999.93"},
        {"the largest quantity at a fillér",
         {line(numberbounds::kQuantity, 0.01, 5)},
         "10000000000.00",
         "500000000.00",
         "10500000000.00",
         "0.00"},
    };
    for (const Case& c : cases) {
        // Every case pays by transfer, so no cash rounding touches the gross.
        const auto t = InvoiceTotals::compute(c.rows, QStringLiteral("Átutalás"), true);
        // Each double is rendered to two decimals, so it is compared against the exact fillér text
        // and not within a tolerance.
        EXPECT_EQ(Decimal::of(t.SZAMLFT).fixed(2), c.net) << c.name;
        EXPECT_EQ(Decimal::of(t.AFA_ERTEK).fixed(2), c.vat) << c.name;
        EXPECT_EQ(Decimal::of(t.MINDOSSZESEN).fixed(2), c.gross) << c.name;
        EXPECT_EQ(Decimal::of(t.ALAP27).fixed(2), c.a27) << c.name;
        // What is stored reads back as the figure itself.
        for (const double v : {t.SZAMLFT, t.AFA_ERTEK, t.MINDOSSZESEN, t.ALAP0, t.ALAP5, t.ALAP18, t.ALAP27})
            EXPECT_EQ(v, roundAmount(v)) << c.name;
    }
}

TEST_F(InvoiceTest, DerivedHeaderColumns)
{
    db::Dataset h(QStringLiteral("mszkifej"));
    h.open();
    // The expected kerekites fits net + VAT − gross rounded half to even: 1.5 gives 2, 2.5 gives
    // 2, and 3.5 gives 4.
    const struct {
        double net, vat, gross, kerekites;
    } cases[] = {
        {1000, 270, 1270, 0},
        {1000, 270, 1268.5, 2},
        {1000, 270, 1267.5, 2},
        {1000, 270, 1266.5, 4},
    };
    for (const auto& c : cases) {
        h.append();
        h.setValue(QStringLiteral("SZAMLFT"), c.net);
        h.setValue(QStringLiteral("AFA_ERTEK"), c.vat);
        h.setValue(QStringLiteral("MINDOSSZESEN"), c.gross);
        // The bases are the same in every case: 5 % of 200 gives afa5 10 and ossz5 210, and 27 %
        // of 1000 gives afa27 270 and ossz27 1270.
        h.setValue(QStringLiteral("ALAP5"), 200.0);
        h.setValue(QStringLiteral("ALAP27"), 1000.0);
        h.setValue(QStringLiteral("FIZMOD"), QStringLiteral("Átutalás"));
        // Derived before post, so the derived columns are saved with the record just filled.
        InvoiceRegister::applyDerived(h);
        h.post();
        EXPECT_DOUBLE_EQ(h.number(QStringLiteral("kerekites")), c.kerekites) << c.gross;
        EXPECT_DOUBLE_EQ(h.number(QStringLiteral("afa5")), 10);
        EXPECT_DOUBLE_EQ(h.number(QStringLiteral("ossz5")), 210);
        EXPECT_DOUBLE_EQ(h.number(QStringLiteral("afa27")), 270);
        EXPECT_DOUBLE_EQ(h.number(QStringLiteral("ossz27")), 1270);
        EXPECT_EQ(h.text(QStringLiteral("CTELJESITVE")), QString());
    }
    // A transfer shows "F" once a payment date is entered; cash always does.
    h.edit();
    h.setValue(QStringLiteral("TELJESITVE"), QDate(2026, 3, 12));
    EXPECT_EQ(InvoiceRegister::cteljesitve(h), QStringLiteral("F"));
    h.setValue(QStringLiteral("TELJESITVE"), QVariant());
    h.setValue(QStringLiteral("FIZMOD"), QStringLiteral("Készpénz"));
    EXPECT_EQ(InvoiceRegister::cteljesitve(h), QStringLiteral("F"));
    // cteljesitve was read from the unposted edit, and cancel drops the date and mode set above.
    h.cancel();
    // A rate of 25, which has no base in compute, gets no label.
    EXPECT_EQ(InvoiceRegister::cafa(0), QStringLiteral("AAM"));
    EXPECT_EQ(InvoiceRegister::cafa(5), QStringLiteral(" 5%"));
    EXPECT_EQ(InvoiceRegister::cafa(25), QString());
}

// The bounds of the typed numbers are what the item work file's number fields and the
// database's doubles hold: both signs, and nothing beyond.
TEST(NumberBounds, AreWhatTheWorkFileAndTheDatabaseHold)
{
    // Only KESZLET and EGYSEGAR are checked: each must hold both bounds with either sign, but not
    // -1e12.
    for (const db::DbfField& f : ItemWorkFile::fields()) {
        if (f.name != QLatin1String("KESZLET") && f.name != QLatin1String("EGYSEGAR"))
            continue;
        for (const double bound : {numberbounds::kPrice, numberbounds::kQuantity}) {
            EXPECT_TRUE(db::DbfTable::fits(f, bound)) << f.name.toStdString();
            EXPECT_TRUE(db::DbfTable::fits(f, -bound)) << f.name.toStdString();
        }
        EXPECT_FALSE(db::DbfTable::fits(f, -1e12)) << f.name.toStdString();
    }
    // An amount to the fillér stays exact in a double up to the bound.
    EXPECT_EQ(QString::number(numberbounds::kAmount, 'f', 2), QStringLiteral("9999999999999.99"));
    EXPECT_EQ(QString::number(-numberbounds::kAmount + 0.01, 'f', 2), QStringLiteral("-9999999999999.98"));

    // The lines' gross, signs aside, bounds every total; times the rate, the forint ones too.
    QVector<WorkItem> rows(2);
    rows[0].CIKKSZAM = rows[1].CIKKSZAM = QStringLiteral("C0001");
    rows[0].KESZLET = 7;
    rows[0].EGYSEGAR = numberbounds::kPrice;
    rows[0].AFA = 27;
    rows[1].KESZLET = -1;
    rows[1].EGYSEGAR = 900'000'000'000;
    rows[1].AFA = 27;
    // Seven lines at the price bound give 8 889 999 999 999.91 gross, and the storno of 900 000
    // 000 000 adds 1 143 000 000 000 once its sign is ignored, 10 032 999 999 999.91 in all, which
    // is over the bound. At 700 000 000 000 the sum is 9 778 999 999 999.91, which passes. Times
    // 0.5 it still passes, and times 1.5 it fails with the conversion note added.
    EXPECT_EQ(InvoiceTotals::boundError(rows),
              QStringLiteral("A számla tételeinek bruttó értéke összesen legfeljebb "
                             "9 999 999 999 999,99 lehet."));
    rows[1].EGYSEGAR = 700'000'000'000;
    EXPECT_EQ(InvoiceTotals::boundError(rows), QString());
    EXPECT_EQ(InvoiceTotals::boundError(rows, 0.5), QString());
    EXPECT_EQ(InvoiceTotals::boundError(rows, 1.5),
              QStringLiteral("A számla tételeinek bruttó értéke összesen legfeljebb "
                             "9 999 999 999 999,99 lehet, forintra átszámítva is."));
}
