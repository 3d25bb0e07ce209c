/*
 * Runs the same InvoiceRegister scenarios against InvoiceKind::forint() and
 * InvoiceKind::foreign(), then runs foreign-only currency, rounding and print tests. KindsTest
 * opens a register of the parameter's kind. Its helpers write header rows straight into
 * kind().headerTable and read single columns back. saveNew drives a whole new invoice: beginNew,
 * an ItemEntry choosing the buyer, the header values, one product line, finish, close and
 * finishEdit. Results are checked in the register's current row, in the tables by SQL, in
 * dialogs.shown and, for printing, in the PDF rendered from the bilingual layout.
 */
#include "InvoiceFixture.h"
#include "PdfText.h"
#include "core/report/PreparedReport.h"
#include "invoicing/CurrencyRules.h"
#include "invoicing/InvoiceClosing.h"
#include "invoicing/ReportState.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoicePrint.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/InvoiceStorno.h"
#include "invoicing/ItemEntry.h"
#include "invoicing/WorkItemsModel.h"
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cmath>

// The forint and the foreign-currency register run through the same cases; where the
// kinds differ, each case states both answers.
namespace {

// kind points at one of the two kind singletons; name labels the instantiation and the failure
// output.
struct KindCase {
    const InvoiceKind* kind;
    const char* name;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class KindsTest : public InvoiceTest, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        // Both bank accounts are set before the register opens; the new-invoice test compares
        // bankChoices with them.
        settings().bank = QStringLiteral("11111111-22222222");
        settings().eubank = QStringLiteral("HU00 1111 2222 3333");
        // The register is built for the parameter's kind and released in TearDown before the base
        // fixture.
        reg = std::make_unique<InvoiceRegister>(kind());
        reg->open();
    }
    void TearDown() override
    {
        reg.reset();
        InvoiceTest::TearDown();
    }
    const InvoiceKind& kind() const { return *GetParam().kind; }
    bool foreign() const { return kind().foreignCurrency; }
    std::unique_ptr<ItemEntry> entry() { return openEntry(*reg); }
    // Locates the product in tcikktorzs and applies it to the given line. An empty return means
    // the product was taken; otherwise the return is the refusal text.
    QString pick(ItemEntry& e, int row, const QString& product)
    {
        EXPECT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), product));
        return e.applyProduct(row, *adat->tcikktorzs);
    }
    // KOD, DATUM 2026-03-02, AVKOD V0001 and FIZMOD Átutalás are always written. Extra columns and
    // their values are appended in the same pass, so each ? binds the value of its own column.
    void addKindHeader(const QString& kod, const QVariantMap& extra = {})
    {
        QStringList cols = {QStringLiteral("KOD"), QStringLiteral("DATUM"), QStringLiteral("AVKOD"), QStringLiteral("FIZMOD")};
        QVariantList vals = {kod, QStringLiteral("2026-03-02"), QStringLiteral("V0001"), QStringLiteral("Átutalás")};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            cols << it.key();
            vals << it.value();
        }
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        db::Database::instance().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(kind().headerTable, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                      vals);
    }
    QVariant header(const QString& kod, const QString& column)
    {
        return db::Database::instance().scalar(
            QStringLiteral("SELECT \"%1\" FROM %2 WHERE KOD = ?").arg(column, kind().headerTable), {kod});
    }
    // A new invoice for `buyer` with one line of `product`, `qty` pieces; the header values
    // in `set` are written before "Kész", whose outcome is shown as the dialog shows it.
    // Returns the number, empty when not saved.
    QString saveNew(const QString& buyer, const QString& product, double qty, const QVariantMap& set = {})
    {
        // Each step that can refuse ends the helper with an empty number.
        if (!reg->beginNew())
            return {};
        auto e = entry();
        e->chooseBuyer(customer(buyer));
        for (auto it = set.begin(); it != set.end(); ++it)
            reg->Table1->setValue(it.key(), it.value());
        EXPECT_EQ(pick(*e, 0, product), QString());
        // The quantity is set after pick, because applying the product fills the line.
        e->rows[0].KESZLET = qty;
        // finish's texts are shown as the dialog shows them, which puts them in dialogs.shown; a
        // false result leaves the invoice unsaved.
        if (!platform::shown(e->finish()))
            return {};
        e->close();
        // The number is read while the row is still being edited, before finishEdit ends the edit.
        const QString kod = reg->Table1->text(QStringLiteral("KOD"));
        EXPECT_TRUE(reg->finishEdit());
        return kod;
    }
    std::unique_ptr<InvoiceRegister> reg;
};

// The third argument names each instantiation after its case, forint or foreign.
INSTANTIATE_TEST_SUITE_P(Both, KindsTest,
                         ::testing::Values(KindCase{&InvoiceKind::forint(), "forint"},
                                           KindCase{&InvoiceKind::foreign(), "foreign"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(KindsTest, NewInvoiceGetsItsKindsNumberDefaultsAndCashRule)
{
    // The site code T1 becomes the last part of kod_hosszu, after the kind's suffix, BSZ or DEV.
    settings().telephelykod = QStringLiteral("T1");
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    ASSERT_TRUE(reg->beginNew());
    EXPECT_EQ(reg->Table1->text("KOD"), "2026-00001");
    EXPECT_EQ(reg->Table1->text("kod_hosszu"), foreign() ? "2026-00001/DEV/T1" : "2026-00001/BSZ/T1");
    EXPECT_EQ(reg->Table1->text("FIZMOD"), "Készpénz");
    if (foreign()) {
        EXPECT_EQ(reg->Table1->text("DEVIZAKOD"), "EUR");
        EXPECT_EQ(reg->Table1->number("ARFOLYAM"), 1.0);
        EXPECT_EQ(reg->Table1->text("NYELV"), "Angol");
        EXPECT_EQ(reg->Table1->text("BANK"), settings().eubank);
    }
    auto e = entry();
    // The foreign register offers only the EU account, while the forint register offers both, with
    // the forint account first.
    const QStringList banks = foreign() ? QStringList{settings().eubank} : QStringList{settings().bank, settings().eubank};
    EXPECT_EQ(e->bankChoices(), banks);
    e->chooseBuyer(customer("V0002"));
    reg->Table1->setValue("FIZMOD", "Készpénz");
    ASSERT_EQ(pick(*e, 0, "C0001"), QString());
    ASSERT_TRUE(e->finish());
    e->close();
    ASSERT_TRUE(reg->finishEdit());
    // A cash invoice saved with Kész is paid on the spot: TELJESITVE holds today's date, the
    // kind's paid text column holds the same day in dotted form, and cteljesitve holds F.
    EXPECT_EQ(header("2026-00001", "TELJESITVE").toString(), "2026-03-10");
    EXPECT_EQ(header("2026-00001", kind().paidTextColumn).toString(), "2026.03.10");
    EXPECT_EQ(header("2026-00001", "cteljesitve").toString(), "F");
    // The items' date: a date column in the forint table, a text in the foreign one.
    const QVariant itemDate =
        db::Database::instance().scalar(QStringLiteral("SELECT DATUM FROM %1 WHERE KOD = '2026-00001'").arg(kind().itemTable));
    EXPECT_EQ(itemDate.toString(), foreign() ? "2026.03.10" : "2026-03-10");
}

TEST_P(KindsTest, NumberFollowsTheLastRowOfTheKindsOrder)
{
    // The forint register continues its last row in insertion order, the foreign-currency
    // register its highest number.
    addKindHeader("2026-00005");
    // 2026-00003 is inserted after 2026-00005. The forint rule therefore continues from 00003 to
    // 00004, and the foreign rule from the highest number, 00005, to 00006.
    addKindHeader("2026-00003");
    reg->refresh();
    ASSERT_TRUE(reg->beginNew());
    EXPECT_EQ(reg->Table1->text("KOD"), foreign() ? "2026-00006" : "2026-00004");
    // The new invoice is cancelled so the open edit does not reach TearDown.
    reg->Table1->cancel();
}

TEST_P(KindsTest, CopyKeepsTheKindsColumnsAndIsNumberedByTheCheckedRule)
{
    // The source row carries a bank and a STORNO mark. The copy clears STORNO and takes today's
    // date. Only in the foreign register does it keep the bank, the currency and the rate, while
    // NYELV stays null.
    addKindHeader(
        "2026-00001",
        foreign() ? QVariantMap{{"DEVIZAKOD", "USD"}, {"ARFOLYAM", 350.0}, {"BANK", "HU99"}, {"NYELV", "Angol"}, {"STORNO", "x"}}
                  : QVariantMap{{"bank", "HU99"}, {"STORNO", "x"}});
    reg->refresh();
    reg->Table1->last();
    ASSERT_TRUE(reg->beginCopy(*adat->tugyfelek));
    EXPECT_EQ(reg->Table1->text("KOD"), "2026-00002");
    EXPECT_EQ(reg->Table1->text("AVKOD"), "V0001");
    EXPECT_EQ(reg->Table1->text("STORNO"), "");
    EXPECT_EQ(reg->Table1->date("DATUM"), QDate(2026, 3, 10));
    EXPECT_EQ(reg->Table1->text("bank"), foreign() ? "HU99" : "");
    if (foreign()) {
        EXPECT_EQ(reg->Table1->text("DEVIZAKOD"), "USD");
        EXPECT_EQ(reg->Table1->number("ARFOLYAM"), 350.0);
        EXPECT_TRUE(reg->Table1->isNull("NYELV"));
    }
    reg->Table1->cancel();

    // A last number that cannot be read gives a message, never a number in use.
    addKindHeader("2026-0000x");
    reg->refresh();
    reg->Table1->first();
    // The last number cannot be read, so beginCopy refuses with a text containing nem olvasható
    // and leaves the dataset out of edit mode.
    const platform::Outcome copy = reg->beginCopy(*adat->tugyfelek);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(copy.texts().join("|").contains("nem olvasható")) << copy.texts().join("|").toStdString();
    EXPECT_FALSE(reg->Table1->isEditing());
}

TEST_P(KindsTest, ProductPriceIsDividedByTheRateOnEveryPath)
{
    // The price is 3500 with bar code 77001. At rate 350 the foreign register stores 3500 / 350 =
    // 10 per piece, and the forint register stores 3500.
    addProduct("C0009", "Szerszám", "27", 3500, "77001");
    adat->tcikktorzs->refresh();
    ASSERT_TRUE(reg->beginNew());
    reg->Table1->setValue("ARFOLYAM", 350.0);
    auto e = entry();
    ASSERT_EQ(pick(*e, 0, "C0009"), QString());
    QString code = "77001";
    // Scanning the bar code fills the next line, row 1, by the second price path.
    EXPECT_EQ(e->scan(code), ItemEntry::Scan::Filled);
    const double expected = foreign() ? 10 : 3500;
    EXPECT_EQ(e->rows[0].EGYSEGAR, expected);
    EXPECT_EQ(e->rows[1].EGYSEGAR, expected);
    reg->Table1->cancel();
}

TEST_P(KindsTest, CashRoundingIsAForintRule)
{
    // With logika4 set and cash payment, the forint total of 999 × 1.27 = 1268.73 becomes 1270,
    // while the foreign total keeps its cents.
    settings().logika4 = true;
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    ASSERT_EQ(pick(*e, 0, "C0001"), QString()); // 999 at 27 %
    reg->Table1->setValue("FIZMOD", "Készpénz");
    e->BBTmennyiClick();
    EXPECT_DOUBLE_EQ(reg->Table1->number("MINDOSSZESEN"), foreign() ? 1268.73 : 1270);
    reg->Table1->cancel();
}

TEST_P(KindsTest, ReportingTestAndPrintGuardCompareTheForintVat)
{
    // A buyer without tax number before the general obligation: only the VAT decides.
    clock.set(QDateTime(QDate(2020, 6, 15), QTime(9, 0)));
    settings().aktev = QStringLiteral("2020");
    // Priced so that one piece at rate 300 carries 400 of VAT in the currency (120 000
    // forints); the forint invoice sells a 300th of it: 400 forints of VAT.
    addProduct("C0400", "Munka", "27", 400 * 300 / 0.27, "");
    adat->tcikktorzs->refresh();
    // The price is about 444 444.44. The foreign register divides it by rate 300 to about 1481.48
    // a piece, and the forint register sells 1/300 of a piece at the full price, so both nets come
    // to about 1481.48.
    const QString kod = saveNew("V0002", "C0400", foreign() ? 1 : 1.0 / 300, {{"ARFOLYAM", 300.0}, {"DEVIZAKOD", "EUR"}});
    ASSERT_FALSE(kod.isEmpty()) << dialogs.shown.join("|").toStdString();
    // Forint: 400 forints of VAT, nothing to report. Foreign: 400 EUR = 120 000 forints.
    EXPECT_EQ(header(kod, "online_bekuldendo").toString(), foreign() ? "Bek." : "");
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    // Here the print guard asks for closing first only in the foreign case, where a report is due.
    EXPECT_EQ(InvoicePrint::mustCloseFirst(*reg->Table1), foreign());
    QString sentKind;
    // Reported as the reporting does it: the state closes the header.
    InvoiceClosing::Reporting r{[&](const QString& kod, const QString& k, ReportTrigger) {
                                    sentKind = k;
                                    const InvoiceKind& kind = InvoiceKind::ofCode(k);
                                    // The send row is written under the kind's send key before
                                    // ReportState fixes and finishes it, so the register finds a
                                    // completed report and closes the header.
                                    db::Database::instance().exec("INSERT INTO nav_online_szamlak (szamlaszam) VALUES (?)",
                                                                  {kind.sendKey(kod)});
                                    ReportState::fix(kind, kod, {});
                                    ReportState::setDone(kind.sendKey(kod));
                                    return ReportOutcome{ReportOutcome::Kind::Done, QStringLiteral("Rendben"), {}};
                                },
                                {}};
    // One yes, for the closing question.
    dialogs.answers = {true};
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, r));
    // The forint invoice needs no report, so nothing is sent, yet both headers close.
    EXPECT_EQ(sentKind, foreign() ? "DEV" : "");
    EXPECT_EQ(header(kod, "LEZARVA").toString(), "L");
}

TEST_P(KindsTest, RateThatIsNoReportableVatRateIsRefused)
{
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    e->chooseBuyer(customer("V0002"));
    ASSERT_EQ(pick(*e, 0, "C0001"), QString());
    WorkItemsModel m(&e->rows);
    // The model refuses 25 and keeps the product's 27, but it accepts 18.
    EXPECT_FALSE(m.setData(m.index(0, WorkItemsModel::Afa), "25"));
    EXPECT_EQ(e->rows[0].AFA, 27);
    EXPECT_TRUE(m.setData(m.index(0, WorkItemsModel::Afa), "18"));
    e->rows[0].AFA = 25; // as a product of the register may carry it
    // finish checks each line's rate again and refuses 25, with its text as the last one.
    const platform::Outcome o = e->finish();
    EXPECT_FALSE(o);
    ASSERT_FALSE(o.texts().isEmpty());
    EXPECT_TRUE(o.texts().last().startsWith("A(z) 25 %-os ÁFA kulcs nem használható")) << o.texts().last().toStdString();
    reg->Table1->cancel();
}

TEST_P(KindsTest, EveryOperationIsCommittedWhenItEnds)
{
    // Another connection sees what each operation wrote as soon as it ends.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kinds_reader"));
    // A second connection to the same SQLite file, which reads only what has been committed.
    other.setDatabaseName(db::Database::instance().handle().databaseName());
    ASSERT_TRUE(other.open());
    // Runs the SQL on the other connection, with %1 as the kind's header table, and returns the
    // first column of the first row, or empty.
    const auto seen = [&other, this](const QString& sql) {
        QSqlQuery q(other);
        EXPECT_TRUE(q.exec(sql.arg(kind().headerTable))) << sql.toStdString();
        return q.next() ? q.value(0).toString() : QString();
    };
    clock.set(QDateTime(QDate(2020, 6, 15), QTime(9, 0)));
    settings().aktev = QStringLiteral("2020");
    const QString kod = saveNew("V0002", "C0001", 1, {{"ARFOLYAM", 356.72}});
    ASSERT_EQ(kod, "2020-00001") << dialogs.shown.join("|").toStdString();
    EXPECT_EQ(seen("SELECT COUNT(*) FROM %1"), "1");
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    // The invoice is closed with a default Reporting; the other connection must then see LEZARVA
    // as L.
    platform::show(InvoiceClosing::closeInvoice(*reg->Table1, {}));
    EXPECT_EQ(seen("SELECT LEZARVA FROM %1"), "L");
    reg->Table1->edit();
    reg->Table1->setValue("TELJESITVE", QDate(2020, 6, 20));
    reg->Table1->post();
    InvoiceClosing::clearPaymentDate(*reg->Table1);
    // COALESCE turns a NULL TELJESITVE into üres, which tells it apart from an empty text.
    EXPECT_EQ(seen("SELECT COALESCE(TELJESITVE, 'üres') FROM %1"), "üres");
    other.close();
    // The handle is emptied before removeDatabase, because Qt warns while a copy of the connection
    // is still in use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("kinds_reader"));
}

TEST_P(KindsTest, StornoIsRefusedWhileTheCancelledInvoicesReportIsUnsettled)
{
    // A closed invoice whose kod_hosszu is the kind's send key for its number.
    addKindHeader("2026-00001",
                  {{"LEZARVA", "L"}, {"kod_hosszu", kind().sendKey("2026-00001")}, {"ARFOLYAM", 385.5}, {"DEVIZAKOD", "EUR"}});
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", "2026-00001"));
    QString asked;
    InvoiceStorno storno(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    // refusals asks the callback for the status of the send key and wraps the returned text into
    // its refusal, with each part ending in \r.
    const QString refusal = storno.refusals([&](const QString& key) {
        asked = key;
        return QStringLiteral("Elutasítva\rHibás adószám");
    });
    EXPECT_EQ(asked, kind().sendKey("2026-00001"));
    EXPECT_EQ(refusal, "Rendezetlen NAV státuszú a sztornózandó számla. \rElutasítva\rHibás adószám\r");
    // When the callback answers Nincs, nothing is refused.
    EXPECT_EQ(storno.refusals([](const QString&) { return QStringLiteral("Nincs"); }), "");
}

// ---- foreign-currency rules ----

class ForeignTest : public KindsTest {};
// This suite is instantiated with the foreign kind only.
INSTANTIATE_TEST_SUITE_P(Deviza, ForeignTest, ::testing::Values(KindCase{&InvoiceKind::foreign(), "foreign"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ForeignTest, RateThatCannotDivideIsRefusedBeforeAnyPriceIsDivided)
{
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    // For zero, negative, non-numeric and null rates, pick returns a message starting with Az
    // árfolyam, the line stays blank and the bar code scan fails.
    for (const QVariant& bad : {QVariant(0.0), QVariant(-5.0), QVariant("abc"), QVariant()}) {
        reg->Table1->setValue("ARFOLYAM", bad);
        EXPECT_TRUE(pick(*e, 0, "C0001").startsWith("Az árfolyam")) << bad.toString().toStdString();
        EXPECT_TRUE(e->rows[0].isBlank()) << "the line is left as it was";
        QString code = "5990000000017";
        EXPECT_EQ(e->scan(code), ItemEntry::Scan::Failed);
    }
    // Typed into its field: refused with the message, the header keeps its rate.
    reg->Table1->setValue("ARFOLYAM", 356.72);
    // Typed text that is zero, negative, not a number, empty, nan or inf is refused with one text,
    // and the header keeps 356.72.
    for (const char* typed : {"0", "-1", "abc", "", "nan", "inf"}) {
        const platform::Outcome o = e->setRateText(typed);
        EXPECT_FALSE(o) << typed;
        EXPECT_EQ(o.texts().size(), 1);
        EXPECT_EQ(reg->Table1->number("ARFOLYAM"), 356.72);
    }
    // Spaces are trimmed and a decimal comma is accepted, so 385,5 becomes 385.5.
    EXPECT_TRUE(e->setRateText(" 385,5 "));
    EXPECT_EQ(reg->Table1->number("ARFOLYAM"), 385.5);
    // "Kész" with a rate that cannot be used stays in the dialog.
    e->chooseBuyer(customer("V0002"));
    reg->Table1->setValue("ARFOLYAM", 0.0);
    EXPECT_FALSE(e->finish());
    reg->Table1->cancel();
}

TEST_P(ForeignTest, CurrencyCheckOfKeszForcesForintRateAndWarnsAboutRateOne)
{
    // Each row gives the currency code and rate written before Kész, the rate expected in the
    // table afterwards, and the warning expected, if any.
    const struct {
        const char* devizakod;
        double rate;
        double stored;
        const char* message;
    } cases[] = {
        {"Ft", 350, 1, "Forint alapon készül a számla. \rEbben az esetben az árfolyam csak 1 (Ft,HUF) lehet."},
        {"HUF", 1, 1, nullptr},
        {"EUR",
         1,
         1,
         "Devizában történik a fizetés. \rEbben az esetben az árfolyam nem lehet 1 (Ft,HUF).Meg kell adni helyes "
         "árfolyamot. Pl: 200 Ft/EUR"},
        {"EUR", 356.72, 356.72, nullptr},
    };
    // Every case is saved: the Ft case is stored with rate 1, and the EUR case at rate 1 keeps
    // that rate. Both show a warning, but neither stops the save.
    for (const auto& c : cases) {
        dialogs.shown.clear();
        const QString kod = saveNew("V0002", "C0001", 1, {{"DEVIZAKOD", c.devizakod}, {"ARFOLYAM", c.rate}});
        ASSERT_FALSE(kod.isEmpty()) << c.devizakod;
        EXPECT_EQ(header(kod, "ARFOLYAM").toDouble(), c.stored) << c.devizakod;
        // For a null message, this checks that no empty text was shown.
        EXPECT_EQ(dialogs.shown.contains(QString::fromUtf8(c.message ? c.message : "")), c.message != nullptr)
            << c.devizakod << " " << dialogs.shown.join("|").toStdString();
    }
}

TEST_P(ForeignTest, CurrencyCodeTheAuthorityCannotTakeKeepsTheDialogOpen)
{
    // Lower case, four letters, empty, a digit and a symbol: none of these is saved, each gets a
    // text containing A devizakód, and the edit is cancelled before the next try.
    for (const char* bad : {"eur", "EURO", "", "E1R", "€"}) {
        dialogs.shown.clear();
        EXPECT_TRUE(saveNew("V0002", "C0001", 1, {{"DEVIZAKOD", QString::fromUtf8(bad)}, {"ARFOLYAM", 356.72}}).isEmpty()) << bad;
        EXPECT_TRUE(dialogs.shown.join("|").contains("A devizakód")) << bad;
        reg->Table1->cancel();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM mszkifej_deviza"), 0);
}

TEST_P(ForeignTest, ForintEquivalentsAreRoundedToTheFillerHalvesToEven)
{
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    // Rate 1 makes the forint equivalents equal to the rounded inputs: 0.125 gives 0.12 and 0.375
    // gives 0.38, so halves go to the even fillér. The gross is the sum of the rounded net and
    // VAT.
    reg->Table1->setValue("ARFOLYAM", 1.0);
    const struct {
        double net, vat, fnet, fvat, fgross;
    } cases[] = {
        {0.125, 0, 0.12, 0, 0.12},
        {0.375, 0, 0.38, 0, 0.38},
        {100, 27, 100, 27, 127},
    };
    for (const auto& c : cases) {
        reg->Table1->setValue("SZAMLFT", c.net);
        reg->Table1->setValue("AFA_ERTEK", c.vat);
        const auto ft = e->forintEquivalents();
        EXPECT_DOUBLE_EQ(ft.net, c.fnet);
        EXPECT_DOUBLE_EQ(ft.vat, c.fvat);
        EXPECT_DOUBLE_EQ(ft.gross, c.fgross);
    }
    // format12 right-aligns the value in 12 characters, with a space between thousands and a
    // decimal comma.
    EXPECT_EQ(CurrencyRules::format12(1234.5), QStringLiteral("    1 234,50"));
    reg->Table1->cancel();
}

TEST_P(ForeignTest, SavedHeaderStoresItsForintColumnsAndItemsTheirRateLabel)
{
    const QString kod = saveNew("V0001", "C0001", 2, {{"ARFOLYAM", 356.72}}); // 2 x 999/356.72 at 27 %
    ASSERT_FALSE(kod.isEmpty());
    // The price kept to four decimals (2,8005), the line to the cent (5,601 is 5,60), its VAT
    // 1,512 is 1,51; the forint equivalents of the net and the VAT each to the fillér.
    EXPECT_DOUBLE_EQ(header(kod, "SZAMLFT").toDouble(), 5.60);
    EXPECT_DOUBLE_EQ(header(kod, "szamlft_ft").toDouble(), 1997.63);  // 1 997,632
    EXPECT_DOUBLE_EQ(header(kod, "afa_ertek_ft").toDouble(), 538.65); // 538,6472
    // 7.11 is 5.60 + 1.51, and 2536.28 is 1997.63 + 538.65, the sum of the rounded forint parts.
    EXPECT_DOUBLE_EQ(header(kod, "brutto_ertek").toDouble(), 7.11);
    EXPECT_DOUBLE_EQ(header(kod, "brutto_ertek_ft").toDouble(), 2536.28);
    // The items keep the VAT rate as a label, 27%.
    EXPECT_EQ(db::Database::instance().scalar("SELECT cafa FROM mktet_deviza WHERE KOD = ?", {kod}).toString(), "27%");
    // No site code is set here, so kod_hosszu ends at /DEV.
    EXPECT_EQ(header(kod, "kod_hosszu").toString(), kod + "/DEV");
}

TEST_P(ForeignTest, MissingBilingualLayoutIsNamedAndNothingIsPrinted)
{
    const QString kod = saveNew("V0002", "C0001", 1, {{"ARFOLYAM", 356.72}});
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    // Without the bilingual layout file, printing fails before the printer callback runs.
    QFile::remove(path("szamla_en.lrf"));
    // Closed, so the print guard lets it through to the layout.
    db::Database::instance().exec("UPDATE mszkifej_deviza SET LEZARVA = 'L'");
    reg->refresh();
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    int printed = 0;
    const platform::Outcome o =
        InvoicePrint::print(*reg->Table1, *reg->Table2, [&](const report::PreparedReport&) { return ++printed > 0; });
    EXPECT_FALSE(o);
    EXPECT_EQ(printed, 0);
    const QStringList missing{QStringLiteral("A nyomtatási sablon nem található: \"szamla_en.lrf\".")};
    EXPECT_EQ(o.texts(), missing);
    // POTL_FT stays 0 because nothing was printed.
    EXPECT_EQ(header(kod, "POTL_FT").toDouble(), 0) << "nothing printed, nothing counted";
    platform::Outcome told;
    // preview returns null and reports the same single text through told.
    EXPECT_EQ(InvoicePrint::preview(*reg->Table1, *reg->Table2, &told), nullptr);
    EXPECT_EQ(told.texts(), missing);
}

TEST_P(ForeignTest, MendedFault_BilingualLayoutSpellsBuyerDescriptionAndQuantity)
{
    const QString kod = saveNew("V0002", "C0001", 1, {{"ARFOLYAM", 356.72}});
    ASSERT_TRUE(reg->Table1->locate("KOD", kod));
    QFile::remove(path("szamla_en.lrf"));
    // The layout is copied from the source templates so that the test renders that file.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/templates/szamla_en.lrf"), path("szamla_en.lrf")));
    const auto rep = InvoicePrint::preview(*reg->Table1, *reg->Table2);
    ASSERT_NE(rep, nullptr) << dialogs.shown.join('|').toStdString();
    ASSERT_TRUE(report::renderToPdf(*rep, path("preview.pdf")));
    const QString page = pdfPages(path("preview.pdf")).join(' ').simplified();
    // The rendered page must contain all three label texts and none of the three listed near-miss
    // spellings.
    for (const char* s : {"Vevő:/Buyer:", "Description", "Quantity"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(s))) << s << "\n" << page.toStdString();
    for (const char* typo : {"Byer", "Qantity", "Donation"})
        EXPECT_FALSE(page.contains(QString::fromUtf8(typo))) << typo;
}

TEST_P(ForeignTest, MendedFault_LongOrderTextWasCutInItsNarrowCellOfTheBilingualInvoice)
{
    QFile::remove(path("szamla_en.lrf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/templates/szamla_en.lrf"), path("szamla_en.lrf")));
    // The cell of the order text, as the layout places it on the page: x 0-31 mm, y 80-88 mm
    // of the page header, under margins of 12 and 10 mm; in points, as pdftotext measures.
    constexpr double pt = 72 / 25.4;
    // pt is points per millimetre, 72 / 25.4 ≈ 2.83. Once the margins are added, the cell spans
    // 12–43 mm across and 90–98 mm down.
    const QRectF cell(QPointF(12 * pt, 90 * pt), QPointF(43 * pt, 98 * pt));
    // The longest texts the item dialog takes (40 characters): words, and one word of wide letters.
    for (const char* value : {"Megrendelés: ŐŰ-2026/0415 szerződés 12/B", "WWWMMMŐŰÉÁWWWMMMŐŰÉÁWWWMMMŐŰÉÁWWWMMMŐŰÉÁ"}) {
        const QString text = QString::fromUtf8(value);
        ASSERT_EQ(text.size(), 40);
        const QString kod = saveNew("V0002", "C0001", 1, {{"ARFOLYAM", 356.72}, {"RENDMOD", text}});
        ASSERT_FALSE(kod.isEmpty());
        ASSERT_TRUE(reg->Table1->locate("KOD", kod));
        const auto rep = InvoicePrint::preview(*reg->Table1, *reg->Table2);
        ASSERT_NE(rep, nullptr) << dialogs.shown.join('|').toStdString();
        ASSERT_TRUE(report::renderToPdf(*rep, path("rendmod.pdf")));
        const QList<PdfWord> words = pdfWords(path("rendmod.pdf"));
        ASSERT_FALSE(words.isEmpty());
        QString inCell;
        for (const PdfWord& w : words) {
            // Only words on the first page that touch the cell count, and each must lie inside it
            // within half a point.
            if (w.page != 0 || !cell.intersects(w.box))
                continue;
            inCell += w.text;
            EXPECT_TRUE(cell.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box))
                << value << ": \"" << w.text.toStdString() << "\" runs over the cell";
        }
        // Joined without spaces, the words in the cell must give back the whole text, so no
        // character is cut off.
        EXPECT_EQ(inCell, QString(text).remove(u' ')) << value;
    }
}

} // namespace
