/*
 * Tests the invoice register and its item dialog, driving their methods in the order the windows
 * would. It covers new, copy and modify edits saved into the header table mszkifej and the item
 * table mktet, cancellation, buyer choice with its payment terms, barcode entry, the reporting
 * rules and the dBase work file. An edit starts with beginNew, beginCopy or beginModify, which
 * fill the work file with item rows. The dialog from entry() edits those rows and ends with finish
 * and close, and finishEdit then saves the edit or drops it. Triggers that raise an abort make
 * chosen writes fail on purpose.
 */
#include "InvoiceFixture.h"
#include "core/db/DbfTable.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ItemEntry.h"
#include "invoicing/ItemWorkFile.h"
#include "invoicing/ReportingRules.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

// Drives the register and the item dialog's rules the way the windows do.
class RegisterTest : public InvoiceTest {
protected:
    // Each test gets a fresh register opened over the fixture's database.
    void SetUp() override
    {
        InvoiceTest::SetUp();
        reg = std::make_unique<InvoiceRegister>();
        reg->open();
    }
    // Opens the item dialog over the register's current edit.
    std::unique_ptr<ItemEntry> entry() { return openEntry(*reg); }
    // A saved invoice, items that can no longer be written, and a modify of it begun with the
    // first line's quantity and a note typed and "Kész"'s finishing step run.
    std::unique_ptr<ItemEntry> modifyThatCannotSaveItsItems(QString* kod, double quantity)
    {
        *kod = saveNewInvoice();
        // From here every insert into mktet aborts with the disk-full text, so only the item write
        // of a later save can fail.
        db::Database::instance().exec(
            QStringLiteral("CREATE TRIGGER no_items BEFORE INSERT ON mktet BEGIN SELECT RAISE(ABORT, 'lemez megtelt'); END"));
        // The invoice just saved is the last row, and beginModify works on the current row.
        reg->Table1->last();
        EXPECT_TRUE(reg->beginModify());
        auto e = entry();
        e->rows[0].KESZLET = quantity;
        reg->Table1->setValue(QStringLiteral("MEGJEGYZES"), QStringLiteral("új megjegyzés"));
        // finish succeeds while the trigger is in place, so it writes no items. The failure comes
        // later, in finishEdit or save.
        EXPECT_TRUE(e->finish());
        return e;
    }
    void pick(ItemEntry& e, int row, const QString& product, double qty)
    {
        // applyProduct takes the catalog's current row, so the product is located first. An empty
        // result means the product was accepted, and the quantity is set afterwards so the chosen
        // one is kept.
        ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), product));
        ASSERT_EQ(e.applyProduct(row, *adat->tcikktorzs), QString());
        e.rows[row].KESZLET = qty;
    }
    // New invoice for V0001 with 2 x C0001 and 1 x C0002, saved.
    QString saveNewInvoice()
    {
        EXPECT_TRUE(reg->beginNew());
        auto e = entry();
        e->chooseBuyer(customer(QStringLiteral("V0001")));
        pick(*e, 0, QStringLiteral("C0001"), 2);
        pick(*e, 1, QStringLiteral("C0002"), 1);
        EXPECT_TRUE(e->finish());
        e->close();
        const QString kod = reg->Table1->text(QStringLiteral("KOD"));
        EXPECT_TRUE(reg->finishEdit());
        return kod;
    }
    void TearDown() override
    {
        // The register is destroyed before the fixture tears down the database it works on.
        reg.reset();
        InvoiceTest::TearDown();
    }
    std::unique_ptr<InvoiceRegister> reg;
};

TEST_F(RegisterTest, NewInvoiceEndToEnd)
{
    // Site code 02 shows up in the long number as /BSZ/02.
    settings().telephelykod = QStringLiteral("02");
    ASSERT_TRUE(reg->beginNew());
    EXPECT_EQ(ItemWorkFile::read().size(), 80) << "a new invoice starts with 80 blank rows";
    auto e = entry();
    e->chooseBuyer(customer(QStringLiteral("V0002")));
    pick(*e, 0, QStringLiteral("C0001"), 1);
    ASSERT_TRUE(e->finish());
    e->close();
    ASSERT_TRUE(reg->finishEdit());

    auto& database = db::Database::instance();
    // Reads back the header fields the save derives rather than those typed in.
    QSqlQuery q = database.exec(
        QStringLiteral("SELECT KOD, kod_hosszu, AVKOD, AVNEV1, FIZMOD, DATUM, TELJESITVE, STELJESITVE, SZAMLFT, AFA_ERTEK, "
                       "MINDOSSZESEN, ALAP27, CTELJESITVE, kerekites, EGYEDIVEVO, online_bekuldendo, afa27 FROM mszkifej"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2026-00001"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("2026-00001/BSZ/02"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("V0002"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("Nagy Éva"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("Készpénz"));
    // New invoices in these tests are dated 2026-03-10. STELJESITVE holds the same date as dotted
    // text.
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("2026-03-10"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("2026-03-10")) << "cash is paid on issue";
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("2026.03.10"));
    EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 999);
    // 999 net at 27 % gives 269.73 VAT.
    EXPECT_NEAR(q.value(9).toDouble(), 269.73, 1e-9);
    EXPECT_DOUBLE_EQ(q.value(10).toDouble(), 1270);
    EXPECT_DOUBLE_EQ(q.value(11).toDouble(), 999);
    EXPECT_EQ(q.value(12).toString(), QStringLiteral("F"));
    EXPECT_DOUBLE_EQ(q.value(13).toDouble(), -1); // 1268.73 - 1270
    EXPECT_EQ(q.value(14).toInt(), 1);
    EXPECT_EQ(q.value(15).toString(), QStringLiteral("Bek.")) << "every invoice from 2021 is reported";
    EXPECT_FALSE(q.next());
    QSqlQuery items =
        database.exec(QStringLiteral("SELECT KOD, CIKKSZAM, NEV, KESZLET, EGYSEGAR, AFA, AVKOD, DATUM, ITJ FROM mktet"));
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.value(0).toString(), QStringLiteral("2026-00001"));
    EXPECT_EQ(items.value(1).toString(), QStringLiteral("C0001"));
    EXPECT_EQ(items.value(2).toString(), QStringLiteral("Csavar M6"));
    EXPECT_DOUBLE_EQ(items.value(3).toDouble(), 1);
    EXPECT_DOUBLE_EQ(items.value(4).toDouble(), 999);
    EXPECT_DOUBLE_EQ(items.value(5).toDouble(), 27);
    EXPECT_EQ(items.value(6).toString(), QStringLiteral("V0002"));
    EXPECT_EQ(items.value(7).toString(), QStringLiteral("2026-03-10"));
    // ITJ is carried over from product C0001 with its name and rate.
    EXPECT_EQ(items.value(8).toString(), QStringLiteral("25.94.11"));
    EXPECT_FALSE(items.next()) << "blank rows are not saved";
    EXPECT_EQ(database.transactionDepth(), 0) << "the save is committed";

    // The next invoice continues the sequence.
    EXPECT_EQ(saveNewInvoice(), QStringLiteral("2026-00002"));
}

TEST_F(RegisterTest, CancelledNewInvoiceLeavesNoTrace)
{
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    pick(*e, 0, QStringLiteral("C0001"), 3);
    // cancel sets the edit mode to Cancelled, so finishEdit returns false and writes neither
    // header nor items.
    e->cancel();
    e->close();
    EXPECT_EQ(reg->szerkesztesi_mod, InvoiceEditMode::Cancelled);
    EXPECT_FALSE(reg->finishEdit());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet")), 0);
    EXPECT_EQ(ItemWorkFile::read().size(), 1) << "only the line with a quantity stays in the work file";
}

TEST_F(RegisterTest, MendedFault_NewInvoiceWithoutChosenBuyerAsksForOne)
{
    adat->tugyfelek->locate(QStringLiteral("kod"), QStringLiteral("V0001")); // the register stands somewhere
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    pick(*e, 0, QStringLiteral("C0001"), 1);
    // finish refuses with the single noBuyerMessage while no buyer was chosen in the dialog, even
    // though the customer table has a current row. After chooseBuyer it succeeds and AVKOD takes
    // the chosen code.
    const platform::Outcome o = e->finish();
    EXPECT_FALSE(o);
    EXPECT_EQ(o.texts(), QStringList{ItemEntry::noBuyerMessage()});
    EXPECT_TRUE(reg->Table1->text(QStringLiteral("AVKOD")).isEmpty()) << "no buyer taken from the register's row";
    e->chooseBuyer(customer(QStringLiteral("V0002")));
    EXPECT_TRUE(e->finish());
    EXPECT_EQ(reg->Table1->text(QStringLiteral("AVKOD")), QStringLiteral("V0002"));
}

TEST_F(RegisterTest, CopyTakesBuyerAndItemsUnderANewNumber)
{
    const QString src = saveNewInvoice();
    // The customer table stands on V0002, yet the copy keeps the source's buyer V0001 and its
    // payment method.
    adat->tugyfelek->locate(QStringLiteral("kod"), QStringLiteral("V0002"));
    ASSERT_TRUE(reg->beginCopy(*adat->tugyfelek));
    // The work file holds the source's two items in order, then blank rows up to 80.
    const auto work = ItemWorkFile::read();
    ASSERT_EQ(work.size(), 80);
    EXPECT_EQ(work[0].CIKKSZAM, QStringLiteral("C0001"));
    EXPECT_EQ(work[1].CIKKSZAM, QStringLiteral("C0002"));
    EXPECT_EQ(reg->Table1->text(QStringLiteral("AVKOD")), QStringLiteral("V0001"));
    EXPECT_EQ(reg->Table1->text(QStringLiteral("FIZMOD")), QStringLiteral("Átutalás"));
    auto e = entry();
    ASSERT_TRUE(e->buyer().has_value());
    ASSERT_TRUE(e->finish());
    e->close();
    ASSERT_TRUE(reg->finishEdit());
    // The source keeps its two items and the copy gets two of its own under the next number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = ?"), {src}), 2) << "source unchanged";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00002'")), 2);
    EXPECT_EQ(db::Database::instance().scalar(QStringLiteral("SELECT AVNEV1 FROM mszkifej WHERE KOD = '2026-00002'")).toString(),
              QStringLiteral("Kovács és Társa Kft."));
}

TEST_F(RegisterTest, ModifyOfAClosedInvoiceIsRefused)
{
    // The header is added closed with L. beginModify refuses with one message and does not put the
    // table into edit mode.
    addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 1), QStringLiteral("L"));
    reg->refresh();
    reg->Table1->last();
    const platform::Outcome o = reg->beginModify();
    EXPECT_FALSE(o);
    EXPECT_EQ(o.texts(), QStringList{QStringLiteral("A számla lezárva, nem módosítható.")});
    EXPECT_FALSE(reg->Table1->isEditing());
}

TEST_F(RegisterTest, ModifyLoadsItemsPaddedTo80Rows)
{
    // Three items are padded to 80 rows, each blank padding row carrying the invoice number.
    // Ninety-five items are loaded whole with no padding.
    for (int n : {3, 95}) {
        const QString kod = QStringLiteral("2026-%1").arg(n, 5, 10, QLatin1Char('0'));
        addHeader(kod, QDate(2026, 3, 1));
        for (int i = 0; i < n; ++i)
            addItem(kod, QStringLiteral("C%1").arg(i), 1, 10, 27);
        reg->refresh();
        reg->Table1->last();
        ASSERT_TRUE(reg->beginModify());
        const auto rows = ItemWorkFile::read();
        EXPECT_EQ(rows.size(), qMax(80, n));
        EXPECT_EQ(rows[n - 1].CIKKSZAM, QStringLiteral("C%1").arg(n - 1));
        EXPECT_EQ(rows[n - 1].DATUM, QDate(2026, 3, 1));
        if (n < 80) {
            EXPECT_TRUE(rows[n].isBlank() && rows[n].KOD == kod);
        }
        // Setting Cancelled before finishEdit drops the edit, so the next round starts without
        // one.
        reg->szerkesztesi_mod = InvoiceEditMode::Cancelled;
        reg->finishEdit();
    }
}

TEST_F(RegisterTest, ModifyRemovingAnItemRewritesTheItems)
{
    const QString kod = saveNewInvoice();
    reg->Table1->last();
    ASSERT_TRUE(reg->beginModify());
    auto e = entry();
    e->rows[0].KESZLET = 0; // the dialog drops it
    ASSERT_TRUE(e->finish());
    e->close();
    ASSERT_TRUE(reg->finishEdit());
    QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT CIKKSZAM FROM mktet WHERE KOD = ?"), {kod});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("C0002"));
    EXPECT_FALSE(q.next());
    // Only C0002 remains, so SZAMLFT is its 2000 net.
    EXPECT_DOUBLE_EQ(db::Database::instance().scalar(QStringLiteral("SELECT SZAMLFT FROM mszkifej")).toDouble(), 2000);
}

TEST_F(RegisterTest, MendedFault_SaveIsOneTransactionAndAFailureKeepsThePreviousState)
{
    // Modify: the header change and the item delete are both undone.
    QString kod;
    auto e = modifyThatCannotSaveItsItems(&kod, 5);
    auto& database = db::Database::instance();
    e->close();
    // finishEdit fails with one message that includes the trigger's text. The two original items,
    // the empty stored note and the register's position all survive, and no quantity of 5 was
    // stored.
    const platform::Outcome o = reg->finishEdit();
    EXPECT_FALSE(o);
    ASSERT_EQ(o.texts().size(), 1);
    EXPECT_TRUE(o.texts()[0].startsWith(QStringLiteral("A számla mentése nem sikerült")));
    EXPECT_TRUE(o.texts()[0].contains(QStringLiteral("lemez megtelt")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = ?"), {kod}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KESZLET = 5")), 0);
    EXPECT_TRUE(database.scalar(QStringLiteral("SELECT MEGJEGYZES FROM mszkifej")).toString().isEmpty());
    EXPECT_EQ(reg->Table1->text(QStringLiteral("KOD")), kod) << "the register stays on the invoice";
    EXPECT_FALSE(reg->Table1->isEditing());

    // New: no header without its items.
    dialogs.shown.clear();
    ASSERT_TRUE(reg->beginNew());
    auto e2 = entry();
    e2->chooseBuyer(customer(QStringLiteral("V0002")));
    pick(*e2, 0, QStringLiteral("C0001"), 1);
    ASSERT_TRUE(e2->finish());
    e2->close();
    // The header and items of a new invoice are saved in one transaction. Once the item insert
    // aborts, only the earlier invoice's header is left, in the table and in the register, with no
    // transaction open.
    EXPECT_FALSE(reg->finishEdit());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 1);
    EXPECT_EQ(reg->Table1->recordCount(), 1);
    EXPECT_EQ(database.transactionDepth(), 0);
}

// The item dialog's save: a failure after the header was written keeps the header in its
// edit with what was typed, and the same edit saves once the cause is gone.
TEST_F(RegisterTest, MendedFault_FailedSaveKeepsTheTypedHeaderToSaveAgain)
{
    QString kod;
    auto e = modifyThatCannotSaveItsItems(&kod, 7);
    auto& database = db::Database::instance();
    // The dialog's rows go into the work file before save reads them.
    e->writeRows();
    // save fails but keeps Table1 in edit mode with the typed note and the number. The stored note
    // stays empty and no transaction is left open.
    const platform::Outcome o = reg->save();
    EXPECT_FALSE(o);
    ASSERT_EQ(o.texts().size(), 1);
    EXPECT_TRUE(o.texts()[0].contains(QStringLiteral("lemez megtelt")));
    EXPECT_TRUE(reg->Table1->isEditing());
    EXPECT_EQ(reg->Table1->text(QStringLiteral("MEGJEGYZES")), QStringLiteral("új megjegyzés"));
    EXPECT_EQ(reg->Table1->text(QStringLiteral("KOD")), kod);
    EXPECT_TRUE(database.scalar(QStringLiteral("SELECT MEGJEGYZES FROM mszkifej")).toString().isEmpty());
    EXPECT_EQ(database.transactionDepth(), 0);

    database.exec(QStringLiteral("DROP TRIGGER no_items"));
    // With the trigger gone the same edit saves, and finishEdit then ends it without adding a
    // second header.
    EXPECT_TRUE(reg->save());
    EXPECT_TRUE(reg->finishEdit()) << "saved by the dialog, kept";
    EXPECT_EQ(database.scalar(QStringLiteral("SELECT MEGJEGYZES FROM mszkifej")).toString(), QStringLiteral("új megjegyzés"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = ? AND KESZLET = 7"), {kod}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 1);
}

TEST_F(RegisterTest, MendedFault_ItemDeleteBindsTheNumber)
{
    // A number holding quotes would have turned the spliced delete into "delete everything".
    const QString odd = QStringLiteral("1\" OR \"1\"=\"1");
    // The quotes in this number would break a delete built by splicing text. first() must land on
    // it, as the assertion checks.
    addHeader(odd, QDate(2026, 3, 1));
    addItem(odd, QStringLiteral("C0001"), 1, 10, 27);
    addHeader(QStringLiteral("2026-00007"), QDate(2026, 3, 2));
    addItem(QStringLiteral("2026-00007"), QStringLiteral("C0002"), 1, 10, 5);
    reg->refresh();
    reg->Table1->first();
    ASSERT_EQ(reg->Table1->text(QStringLiteral("KOD")), odd);
    ASSERT_TRUE(reg->beginModify());
    auto e = entry();
    e->close();
    // Saving rewrites only the odd invoice's items, so each invoice still holds exactly one item.
    ASSERT_TRUE(reg->finishEdit());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00007'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = ?"), {odd}), 1);
}

TEST_F(RegisterTest, MendedFault_ModifyWhoseCustomerIsGoneKeepsTheHeadersBuyer)
{
    // X9999 has no customer row, so the dialog offers no buyer. finish still succeeds and the
    // saved header keeps the code and the name addHeader gave it.
    addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 1), {}, QStringLiteral("X9999"));
    addItem(QStringLiteral("2026-00001"), QStringLiteral("C0001"), 1, 100, 27);
    adat->tugyfelek->locate(QStringLiteral("kod"), QStringLiteral("V0001"));
    reg->refresh();
    reg->Table1->last();
    ASSERT_TRUE(reg->beginModify());
    auto e = entry();
    EXPECT_FALSE(e->buyer().has_value());
    ASSERT_TRUE(e->finish());
    e->close();
    ASSERT_TRUE(reg->finishEdit());
    EXPECT_EQ(db::Database::instance().scalar(QStringLiteral("SELECT AVKOD || '/' || AVNEV1 FROM mszkifej")).toString(),
              QStringLiteral("X9999/Régi vevő"));
}

TEST_F(RegisterTest, MendedFault_PassingThroughThePaymentMethodOnModifyKeepsTheDates)
{
    // Entering and leaving the payment method without a change keeps the 2025-12-01 date on a
    // modify.
    addHeader(QStringLiteral("2026-00001"), QDate(2025, 12, 1), {}, QStringLiteral("V0001"));
    reg->refresh();
    reg->Table1->last();
    ASSERT_TRUE(reg->beginModify());
    auto e = entry();
    e->paymentMethodEntered();
    e->paymentMethodLeft();
    EXPECT_EQ(reg->Table1->date(QStringLiteral("DATUM")), QDate(2025, 12, 1));
    // A changed method redates; "Átutalás" takes the buyer's 8 days.
    e->paymentMethodEntered();
    reg->Table1->setValue(QStringLiteral("FIZMOD"), QStringLiteral("Készpénz"));
    e->paymentMethodLeft();
    // Switching to Készpénz moves DATUM to 2026-03-10.
    EXPECT_EQ(reg->Table1->date(QStringLiteral("DATUM")), QDate(2026, 3, 10));
    e->paymentMethodEntered();
    reg->Table1->setValue(QStringLiteral("FIZMOD"), QStringLiteral("Átutalás"));
    e->paymentMethodLeft();
    EXPECT_EQ(reg->Table1->date(QStringLiteral("FIZ_HAT")), QDate(2026, 3, 18));
}

TEST_F(RegisterTest, BuyerChoiceTakesPaymentMethodAndDeadline)
{
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    // Choosing V0001 fills its name, its tax number, Átutalás and a deadline of 2026-03-10 plus 8
    // days.
    const platform::Outcome told = e->chooseBuyer(customer(QStringLiteral("V0001")));
    EXPECT_EQ(reg->Table1->text(QStringLiteral("AVNEV1")), QStringLiteral("Kovács és Társa Kft."));
    EXPECT_EQ(reg->Table1->text(QStringLiteral("AVADOSZAM")), QStringLiteral("12345678-2-41"));
    EXPECT_EQ(reg->Table1->text(QStringLiteral("FIZMOD")), QStringLiteral("Átutalás"));
    EXPECT_EQ(reg->Table1->date(QStringLiteral("FIZ_HAT")), QDate(2026, 3, 18));
    EXPECT_TRUE(told.notices().isEmpty()) << "complete address: no warning";
    // A new invoice always redates when the method field is left.
    reg->Table1->setValue(QStringLiteral("DATUM"), QDate(2026, 3, 1));
    e->paymentMethodEntered();
    e->paymentMethodLeft();
    EXPECT_EQ(reg->Table1->date(QStringLiteral("DATUM")), QDate(2026, 3, 10));
    // The test ends by cancelling, so nothing is saved.
    reg->szerkesztesi_mod = InvoiceEditMode::Cancelled;
    e->close();
    reg->finishEdit();
}

TEST_F(RegisterTest, BarCodeEntry)
{
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    // ö in a scanned code is read as 0, so 59ö123 finds C0002 in the first free row and empties
    // the text.
    QString text = QStringLiteral("59ö123");
    int row = -1;
    EXPECT_EQ(e->scan(text, &row), ItemEntry::Scan::Filled) << "59ö123 is read as 590123";
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(text.isEmpty());
    text = QStringLiteral("5990000000017");
    // The next scan takes the next free row and sets quantity 1 and the invoice's number on it.
    EXPECT_EQ(e->scan(text, &row), ItemEntry::Scan::Filled);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(e->rows[0].CIKKSZAM, QStringLiteral("C0002"));
    EXPECT_EQ(e->rows[1].CIKKSZAM, QStringLiteral("C0001"));
    EXPECT_DOUBLE_EQ(e->rows[1].KESZLET, 1);
    EXPECT_EQ(e->rows[1].KOD, reg->Table1->text(QStringLiteral("KOD")));

    text = QStringLiteral("nincs ilyen");
    platform::Outcome told;
    // An unknown code gives one message and also empties the text.
    EXPECT_EQ(e->scan(text, nullptr, &told), ItemEntry::Scan::Unknown);
    EXPECT_EQ(told.texts(), QStringList{QStringLiteral("Ismeretlen vonalkód.")});
    EXPECT_TRUE(text.isEmpty());

    // With every row holding a product, scan reports NoFreeRow and leaves the text for another
    // try.
    for (WorkItem& w : e->rows)
        w.CIKKSZAM = QStringLiteral("C0002");
    text = QStringLiteral("590123");
    EXPECT_EQ(e->scan(text), ItemEntry::Scan::NoFreeRow);
    EXPECT_EQ(text, QStringLiteral("590123"));

    // Each ö becomes 0.
    EXPECT_EQ(ItemEntry::cleanBarcode(QStringLiteral("ööö1")), QStringLiteral("0001"));
    reg->szerkesztesi_mod = InvoiceEditMode::Cancelled;
    e->close();
    reg->finishEdit();
}

TEST_F(RegisterTest, ProductWithANonNumericRateIsRefused)
{
    // The rate AM is not an integer, so applyProduct returns a message and the row stays blank.
    addProduct(QStringLiteral("C0009"), QStringLiteral("Hibás"), QStringLiteral("AM"), 10, QStringLiteral("999"));
    adat->tcikktorzs->refresh();
    ASSERT_TRUE(reg->beginNew());
    auto e = entry();
    ASSERT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QStringLiteral("C0009")));
    EXPECT_EQ(e->applyProduct(0, *adat->tcikktorzs), QStringLiteral("A(z) \"AM\" ÁFA kulcs nem érvényes egész szám."));
    EXPECT_TRUE(e->rows[0].isBlank());
    reg->szerkesztesi_mod = InvoiceEditMode::Cancelled;
    reg->finishEdit();
}

TEST_F(RegisterTest, ReportingMarkAndAddressWarning)
{
    // The threshold used by the cases below.
    settings().kotelezo_afa_hatar = 100000;
    const struct {
        const char* buyer;
        int y, m, d;
        double afa;
        bool expected;
    } cases[] = {
        {"V0002", 2020, 6, 30, 100000, true},  // the threshold itself counts
        {"V0002", 2020, 6, 30, -100000, true}, // storno
        {"V0002", 2020, 6, 30, 99999, false},
        {"V0001", 2020, 6, 30, 99999, false}, // tax number only from 2020.07.01
        {"V0001", 2020, 7, 1, 99999, true},
        {"V0002", 2020, 12, 31, 10, false},
        {"X0000", 2020, 12, 31, 10, false}, // no customer row: no tax number
        {"V0002", 2021, 1, 1, 0, true},
    };
    // By these cases a VAT of at least 100000 either way must be reported. From 2020-07-01 a buyer
    // with a tax number must be reported at any VAT, and from 2021 every invoice is. With an empty
    // second argument the tax number comes from the buyer's customer row, and a buyer with no row
    // counts as having none.
    for (const auto& c : cases)
        EXPECT_EQ(ReportingRules::kotelezo_bekuldeni(QString::fromUtf8(c.buyer), {}, QDate(c.y, c.m, c.d), c.afa), c.expected)
            << c.buyer << " " << c.y << "." << c.m << "." << c.d << " " << c.afa;
    EXPECT_TRUE(ReportingRules::kotelezo_bekuldeni(QStringLiteral("V0002"), QStringLiteral(" "), QDate(2020, 7, 1), 0))
        << "a tax number of blanks counts as given";

    // V0003 is stored and its r_cimnev then blanked directly, giving a customer with an incomplete
    // address.
    addCustomer(QStringLiteral("V0003"), QStringLiteral("Cím nélkül"), {}, {}, 0);
    db::Database::instance().exec(QStringLiteral("UPDATE ugyfelek SET r_cimnev = '' WHERE KOD = 'V0003'"));
    adat->tugyfelek->refresh();
    // nav_cim_ell still passes, carrying one warning-box notice with addressWarning's text. A
    // complete address gives no notice.
    const platform::Outcome o = ReportingRules::nav_cim_ell(customer(QStringLiteral("V0003")));
    EXPECT_TRUE(o) << "a warning stops nothing";
    ASSERT_EQ(o.texts(), QStringList{ReportingRules::addressWarning()});
    EXPECT_EQ(o.notices()[0].box, platform::Outcome::Box::Warning);
    EXPECT_TRUE(ReportingRules::nav_cim_ell(customer(QStringLiteral("V0001"))).notices().isEmpty());
}

TEST_F(RegisterTest, WorkFileIsADbaseFileWithTheItemFields)
{
    // NEV does not fit the 50-byte field: the first ő would straddle byte 50, so the write cuts
    // after the 49 a's instead of inside the character.
    WorkItem w;
    w.KOD = QStringLiteral("2026-00001");
    w.NEV = QString(49, QLatin1Char('a')) + QStringLiteral("őő"); // 53 bytes of UTF-8
    w.CIKKSZAM = QStringLiteral("C0001");
    w.KESZLET = 2.5;
    w.EGYSEGAR = 1234.56;
    w.AFA = 27;
    w.DATUM = QDate(2026, 3, 10);
    // One item is written and padded to 80 records, and the last padding record still carries the
    // invoice number.
    ItemWorkFile::write({w}, w.KOD, true);
    db::DbfTable t;
    t.open(ItemWorkFile::path(), false);
    EXPECT_EQ(t.recordCount(), 80);
    const auto fields = ItemWorkFile::fields();
    // Field names and types must match fields() in order.
    ASSERT_EQ(t.fieldCount(), fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(t.field(i).name, fields[i].name);
        EXPECT_EQ(t.field(i).type, fields[i].type);
    }
    EXPECT_EQ(t.field(1).width, 50);
    EXPECT_EQ(t.text(0, QStringLiteral("NEV")), QString(49, QLatin1Char('a'))) << "cut at a character boundary";
    EXPECT_DOUBLE_EQ(t.number(0, QStringLiteral("EGYSEGAR")), 1234.56);
    EXPECT_EQ(t.date(0, QStringLiteral("DATUM")), QDate(2026, 3, 10));
    EXPECT_EQ(t.text(79, QStringLiteral("KOD")), QStringLiteral("2026-00001"));
    EXPECT_TRUE(t.text(79, QStringLiteral("CIKKSZAM")).isEmpty());
    t.close();
    const auto back = ItemWorkFile::read();
    EXPECT_DOUBLE_EQ(back[0].KESZLET, 2.5);
}

// A disk that fills up while the work file is written leaves it short without a word from
// the dBase library: the write says so and the last good work file stays.
TEST_F(RegisterTest, MendedFault_WorkFileCutShortByAFullDiskIsAFailureNotAFile)
{
    WorkItem w;
    w.KOD = QStringLiteral("2026-00001");
    w.CIKKSZAM = QStringLiteral("C0001");
    w.NEV = QStringLiteral("Csavar");
    w.KESZLET = 3;
    ItemWorkFile::write({w}, w.KOD, true);
    const QByteArray good = [] {
        QFile f(ItemWorkFile::path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(good.isEmpty());
    // No file of this process may grow to the work file's size now, as on a disk that fills
    // up as the file's last bytes are written.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file-size limit raises SIGXFSZ, which by default ends the process. While it
    // is ignored, the write fails with an error instead.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The limit is 16 bytes below the good file's size, so writing the same file again cannot
    // finish.
    small.rlim_cur = rlim_t(good.size() - 16);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    w.KESZLET = 4;
    QString error;
    try {
        ItemWorkFile::write({w}, w.KOD, true);
    } catch (const db::DbError& e) {
        error = e.message();
    }
    // The limit and the signal are restored before the checks, so a failing check leaves neither
    // behind.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(error.contains(QStringLiteral("a lemez megtelt"))) << error.toStdString();
    QFile f(ItemWorkFile::path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The work file still holds the good bytes, and no *.tmp.dbf file remains beside it.
    EXPECT_EQ(f.readAll(), good) << "the last good work file stays";
    EXPECT_EQ(QDir(QFileInfo(ItemWorkFile::path()).path()).entryList({QStringLiteral("*.tmp.dbf")}), QStringList())
        << "the refused write leaves nothing behind";
}

TEST_F(RegisterTest, MendedFault_ItemWriteBackSkipsTheBlankPaddingRows)
{
    addHeader(QStringLiteral("2026-00005"), QDate(2026, 3, 1));
    WorkItem item;
    item.KOD = QStringLiteral("2026-00005");
    item.CIKKSZAM = QStringLiteral("C0001");
    item.KESZLET = 2;
    WorkItem typed; // a line typed in without a product code still counts
    typed.NEV = QStringLiteral("Kiszállítás");
    typed.KESZLET = 1;
    // The file is padded to 80 rows. tetelki must store the coded item and the typed line and skip
    // the 78 blank rows.
    ItemWorkFile::write({item, typed}, QStringLiteral("2026-00005"), true);
    ASSERT_EQ(ItemWorkFile::read().size(), 80);
    {
        // tetelki runs inside a transaction that is committed before the counts are read.
        db::Transaction tx;
        InvoiceRegister::tetelki(InvoiceKind::forint(), QStringLiteral("2026-00005"), QString(), QDate(2026, 3, 1));
        tx.commit();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE KOD = '2026-00005'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mktet WHERE NEV = 'Kiszállítás'")), 1);
}

TEST_F(RegisterTest, MendedFault_CustomerPickerSearchIsEmptiedAndTheBuyerKeyUsedOnce)
{
    addHeader(QStringLiteral("2026-00005"), QDate(2026, 3, 1), {}, QStringLiteral("V0001"));
    reg->refresh();
    reg->Table1->last();
    // A new invoice's first key is an empty text that is not null, and a modify's first key is the
    // header's buyer V0001. Every later call returns a null text.
    const struct {
        bool modify;
        QString first;
    } cases[] = {{false, QStringLiteral("")}, {true, QStringLiteral("V0001")}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.modify ? reg->beginModify() : reg->beginNew());
        auto e = entry();
        const QString first = e->takeCustomerKey();
        EXPECT_EQ(first, c.first) << c.modify;
        EXPECT_FALSE(first.isNull()) << "a null text would keep the picker's old search";
        EXPECT_TRUE(e->takeCustomerKey().isNull()) << "later picks leave the picker's search alone";
        reg->szerkesztesi_mod = InvoiceEditMode::Cancelled;
        reg->finishEdit();
    }
}
