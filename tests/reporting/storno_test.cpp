/*
 * Runs the invoice storno (cancellation) workflow against a test database. The fixture opens an
 * InvoiceRegister and builds a forint invoice through ItemEntry, closing it by default. It then
 * runs InvoiceStorno's begin step, followed by confirm or cancel, on the register's current
 * record. Each test checks the StornoView the dialog got, the header and item rows written to
 * mszkifej and mktet, the item work files and the texts collected in dialogs.shown. Refusals,
 * cancelled dialogs and failed saves are proved harmless by counting header and item rows before
 * and after. Date changes of an existing storno go through beginDateChange and then confirm or
 * cancel.
 */
#include "tests/invoicing/InvoiceFixture.h"
#include "core/db/Dataset.h"
#include "invoicing/InvoiceDateCheck.h"
#include "invoicing/InvoiceKind.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/InvoiceStorno.h"
#include "invoicing/ItemEntry.h"
#include "invoicing/ItemWorkFile.h"
#include "reporting/NavSend.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// One invoice line as makeInvoice writes it: a product code that must exist in tcikktorzs, then
// quantity, unit price and VAT rate in percent (27 on 600 net gives 162).
struct Line {
    const char* cikk;
    double qty;
    double price;
    int rate;
};

// A closed forint invoice made as the register makes it, and its storno.
class StornoTest : public InvoiceTest {
protected:
    // Adds the product C0003, which the standard invoice uses for its zero-rate line. It refreshes
    // the product dataset so that locate in makeInvoice can find it, and opens one register for
    // the whole test.
    void SetUp() override
    {
        InvoiceTest::SetUp();
        addProduct(QStringLiteral("C0003"), QStringLiteral("Alapellátás"), QStringLiteral("0"), 200, {});
        adat->tcikktorzs->refresh();
        reg = std::make_unique<InvoiceRegister>();
        reg->open();
    }
    void TearDown() override
    {
        // The register was created after the base fixture's setup, so it is released before the
        // base teardown runs.
        reg.reset();
        InvoiceTest::TearDown();
    }

    // Saves a new invoice and leaves the register on it; closed unless told otherwise.
    QString makeInvoice(const QList<Line>& lines, const QString& fizmod = QStringLiteral("Átutalás"), bool close = true,
                        const QString& buyer = QStringLiteral("V0001"))
    {
        // beginNew puts the register on a new header record. ItemEntry then edits that record's
        // lines in the register's edit mode.
        EXPECT_TRUE(reg->beginNew());
        ItemEntry e(reg->Table1, reg->szerkesztesi_mod);
        e.load();
        // The customer dataset is activated and positioned on `buyer` before chooseBuyer copies
        // its current record into the header. A missing buyer code fails the EXPECT, and the
        // header then gets whatever record the dataset stands on.
        e.activate(*adat->tugyfelek);
        EXPECT_TRUE(adat->tugyfelek->locate(QStringLiteral("kod"), buyer));
        e.chooseBuyer(adat->tugyfelek->currentRecord());
        // These header fields are set so the storno tests can tell what is carried over. FIZMOD is
        // copied. RENDMOD reaches the dialog's view but not the new header. bank and MEGJEGYZES
        // come out empty.
        reg->Table1->setValue(QStringLiteral("FIZMOD"), fizmod);
        reg->Table1->setValue(QStringLiteral("RENDMOD"), QStringLiteral("R-12"));
        reg->Table1->setValue(QStringLiteral("MEGJEGYZES"), QStringLiteral("Megjegyzés"));
        reg->Table1->setValue(QStringLiteral("bank"), QStringLiteral("11111111-22222222"));
        for (int i = 0; i < lines.size(); ++i) {
            // applyProduct fills row i from the located product and returns an empty string on
            // success. The quantity, price and rate are then overwritten, so each line's amounts
            // come from `lines` rather than from the product's stored price: {"C0001", 2, 300, 27}
            // gives a net of 600.
            EXPECT_TRUE(adat->tcikktorzs->locate(QStringLiteral("kod"), QString::fromLatin1(lines[i].cikk)));
            EXPECT_EQ(e.applyProduct(i, *adat->tcikktorzs), QString());
            e.rows[i].KESZLET = lines[i].qty;
            e.rows[i].EGYSEGAR = lines[i].price;
            e.rows[i].AFA = lines[i].rate;
        }
        EXPECT_TRUE(e.finish());
        e.close();
        // The number is read while the edited header is still current, before finishEdit saves it.
        const QString kod = reg->Table1->text(QStringLiteral("KOD"));
        EXPECT_TRUE(reg->finishEdit());
        // Closing is done directly in SQL by setting LEZARVA to 'L'. storno() refuses any invoice
        // that is not closed.
        if (close)
            db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L' WHERE KOD = ?"), {kod});
        // After the refresh the register is moved back onto the new invoice, because storno()
        // works on whatever record the register stands on.
        reg->refresh();
        EXPECT_TRUE(reg->Table1->locate(QStringLiteral("KOD"), kod));
        // Messages raised while saving are dropped, so each test sees only what its storno step
        // showed.
        dialogs.shown.clear();
        return kod;
    }
    // The three lines are 2×300 at 27%, 1×200 at 5% and 1×200 at 0%. Their storno gives the bases
    // ALAP27 −600, ALAP5 −200 and ALAP0 −200, and VAT −172.
    QString standardInvoice(bool close = true)
    {
        // Net 1000, VAT 162 + 10 + 0.
        return makeInvoice(
            {{"C0001", 2, 300, 27}, {"C0002", 1, 200, 5}, {"C0003", 1, 200, 0}}, QStringLiteral("Átutalás"), close);
    }
    bool onInvoice(const QString& kod)
    {
        // Tests call this before every further storno or date change, since those always act on
        // the register's current record.
        reg->refresh();
        return reg->Table1->locate(QStringLiteral("KOD"), kod);
    }
    // The storno of the register's current invoice, confirmed with `datum` (or cancelled);
    // what the steps tell is shown as the register window shows it.
    QString storno(const QDate& datum, bool confirm = true, const InvoiceStorno::ReportStatus& status = nostatus())
    {
        // begin runs the refusal checks and asks `status` for the report status of the invoice's
        // number plus "/BSZ". platform::shown presents the outcome's texts, which land in
        // dialogs.shown, and its truth decides whether to go on. Warnings are shown too without
        // stopping the storno.
        InvoiceStorno s(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
        if (!platform::shown(s.begin(status)))
            return {};
        // The view is copied before confirm, so tests can inspect what the dialog was given after
        // the storno has been saved.
        view = s.view();
        // After begin the dataset is in insert state on the new storno header. KOD is therefore
        // the storno's own number (2026-00002 after invoice 2026-00001), which is returned on
        // success.
        const QString kod = reg->Table1->text(QStringLiteral("KOD"));
        if (!confirm) {
            // cancel must drop the pending header. The tests check that no row count changes and
            // that the dataset has left editing.
            s.cancel();
            return {};
        }
        return platform::shown(s.confirm(datum)) ? kod : QString();
    }
    static InvoiceStorno::ReportStatus nostatus()
    {
        // This callback answers "Nincs" for every key, which begin accepts like a never-sent
        // invoice, so no report-status refusal is raised.
        return [](const QString&) { return QStringLiteral("Nincs"); };
    }
    static QVariantMap row(const QString& table, const QString& kod)
    {
        // Only the first row with that KOD is read, into a column-name map. The map is empty when
        // no row matches. Comparing two such maps checks every column at once.
        QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT * FROM %1 WHERE KOD = ?").arg(table), {kod});
        QVariantMap m;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i), q.value(i));
        return m;
    }
    static QList<QVariantMap> items(const QString& kod)
    {
        // Ordered by id, i.e. in insertion order, so the storno's lines pair by index with the
        // cancelled invoice's lines.
        QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT * FROM mktet WHERE KOD = ? ORDER BY id"), {kod});
        QList<QVariantMap> rows;
        while (q.next()) {
            QVariantMap m;
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i), q.value(i));
            rows << m;
        }
        return rows;
    }
    // Row counts that prove a refused or failed storno appended nothing.
    qint64 headers() { return count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")); }
    qint64 itemRows() { return count(QStringLiteral("SELECT COUNT(*) FROM mktet")); }

    std::unique_ptr<InvoiceRegister> reg;
    // Set only when begin succeeded. It keeps the last dialog's data for the assertions.
    StornoView view;
};

TEST_F(StornoTest, StornoTakesTheNextNumberTheBuyerAndTheNegatedLines)
{
    // The site code is appended to long numbers as a third part, so the first invoice becomes
    // 2026-00001/BSZ/02.
    settings().telephelykod = QStringLiteral("02");
    const QString orig = standardInvoice();
    const QVariantMap before = row(QStringLiteral("mszkifej"), orig);
    // The first invoice of 2026 is 2026-00001, so its storno takes the next number, 2026-00002.
    const QString kod = storno(QDate(2026, 3, 10));
    ASSERT_EQ(kod, QStringLiteral("2026-00002"));

    // What the dialog was shown.
    EXPECT_EQ(view.kod_hosszu, QStringLiteral("2026-00001/BSZ/02"));
    EXPECT_EQ(view.RENDMOD, QStringLiteral("R-12"));
    // The view holds the negated totals: net −1000 and VAT −(162 + 10 + 0) = −172.
    EXPECT_EQ(view.netto, -1000);
    EXPECT_EQ(view.afa, -172);
    EXPECT_EQ(StornoView::amount(view.netto), QStringLiteral("-1 000,00"));
    // "-172,00" has seven characters, so two spaces lead. "-1 000,00" already has nine and gets no
    // padding.
    EXPECT_EQ(StornoView::amount(view.afa), QStringLiteral("  -172,00")) << "at least nine characters";
    EXPECT_EQ(view.brutto(), QStringLiteral("-1 172,00 [HUF]"));
    // No forint equivalents are shown for a forint invoice at rate 1.
    EXPECT_FALSE(view.showForint());
    EXPECT_EQ(view.stornoKelte, QDate(2026, 3, 10));

    const QVariantMap h = row(QStringLiteral("mszkifej"), kod);
    // STORNO refers to the cancelled invoice's long number. The storno's own long number keeps the
    // same /BSZ/02 suffixes.
    EXPECT_EQ(h["STORNO"].toString(), QStringLiteral("2026-00001/BSZ/02"));
    EXPECT_EQ(h["kod_hosszu"].toString(), QStringLiteral("2026-00002/BSZ/02"));
    EXPECT_EQ(h["SZAMLFT"].toDouble(), -1000);
    EXPECT_EQ(h["AFA_ERTEK"].toDouble(), -172);
    EXPECT_EQ(h["SZAMLFT"].toDouble(), -before["SZAMLFT"].toDouble());
    EXPECT_EQ(h["AFA_ERTEK"].toDouble(), -before["AFA_ERTEK"].toDouble());
    EXPECT_EQ(h["ALAP27"].toDouble(), -600);
    EXPECT_EQ(h["ALAP5"].toDouble(), -200);
    EXPECT_EQ(h["ALAP0"].toDouble(), -200);
    EXPECT_EQ(h["AVKOD"].toString(), QStringLiteral("V0001"));
    EXPECT_EQ(h["AVNEV1"].toString(), QStringLiteral("Kovács és Társa Kft."));
    EXPECT_EQ(h["AVADOSZAM"].toString(), QStringLiteral("12345678-2-41")) << "the finishing step copied the buyer";
    EXPECT_EQ(h["r_cimnev"].toString(), QStringLiteral("Fő"));
    EXPECT_EQ(h["FIZMOD"].toString(), QStringLiteral("Átutalás"));
    EXPECT_EQ(h["EGYEDIVEVO"].toInt(), 1);
    EXPECT_EQ(h["devizakod"].toString(), QStringLiteral("HUF"));
    EXPECT_EQ(h["arfolyam"].toDouble(), 1);
    // All three dates, including the payment due date, take the date confirmed in the dialog.
    EXPECT_EQ(h["DATUM"].toString(), QStringLiteral("2026-03-10"));
    EXPECT_EQ(h["TELJ_DAT"].toString(), QStringLiteral("2026-03-10"));
    EXPECT_EQ(h["FIZ_HAT"].toString(), QStringLiteral("2026-03-10"));
    EXPECT_EQ(h["LEZARVA"].toString(), QString()) << "a storno is open when made";
    EXPECT_EQ(h["online_bekuldendo"].toString(), QStringLiteral("Bek."));
    // Of the header fields makeInvoice set, only FIZMOD is carried over.
    for (const char* notCopied : {"RENDMOD", "bank", "MEGJEGYZES"})
        EXPECT_EQ(h[notCopied].toString(), QString()) << notCopied;

    const auto lines = items(kod);
    const auto origLines = items(orig);
    ASSERT_EQ(lines.size(), 3);
    // Each line keeps its product, unit price and rate, negates its quantity, and takes the storno
    // date and the buyer.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]["KESZLET"].toDouble(), -origLines[i]["KESZLET"].toDouble()) << i;
        EXPECT_EQ(lines[i]["CIKKSZAM"], origLines[i]["CIKKSZAM"]) << i;
        EXPECT_EQ(lines[i]["EGYSEGAR"], origLines[i]["EGYSEGAR"]) << i;
        EXPECT_EQ(lines[i]["AFA"].toDouble(), origLines[i]["AFA"].toDouble()) << i;
        EXPECT_EQ(lines[i]["DATUM"].toString(), QStringLiteral("2026-03-10")) << i;
        EXPECT_EQ(lines[i]["AVKOD"].toString(), QStringLiteral("V0001")) << i;
    }
    EXPECT_EQ(row(QStringLiteral("mszkifej"), orig), before) << "the cancelled invoice is unchanged";
    EXPECT_EQ(items(orig), origLines);
    // A storno dated on the day of the last invoice raises no date notice, so nothing at all was
    // shown.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(StornoTest, DialogWorkFileHoldsTheNegatedLinesWithTheNarrowUnitField)
{
    standardInvoice();
    // begin alone, without confirm, already switches the register to NewStorno and leaves the
    // dataset inserting the new header.
    InvoiceStorno s(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    ASSERT_TRUE(s.begin(nostatus()));
    EXPECT_EQ(reg->szerkesztesi_mod, InvoiceEditMode::NewStorno);
    EXPECT_EQ(reg->Table1->state(), db::Dataset::State::Insert);
    // readStorno reads the dialog's own work file. It holds just the three negated lines, carrying
    // the cancelled invoice's number and date.
    const auto rows = ItemWorkFile::readStorno();
    ASSERT_EQ(rows.size(), 3) << "only the lines, no padding";
    EXPECT_EQ(rows[0].KESZLET, -2);
    EXPECT_EQ(rows[0].KOD, QStringLiteral("2026-00001"));
    EXPECT_EQ(rows[0].DATUM, QDate(2026, 3, 10));
    db::DbfTable t;
    // The storno work file opens as a dbf table. Its unit field MEGYSEG is five characters wide,
    // and its field list is the same as ItemWorkFile::fields().
    t.open(ItemWorkFile::path(ItemWorkFile::stornoFileName()), false);
    EXPECT_EQ(t.field(t.fieldIndex(QStringLiteral("MEGYSEG"))).width, 5);
    EXPECT_EQ(t.fieldCount(), ItemWorkFile::fields().size());
    // The item work file holds the same lines, padded, for the finishing step.
    const auto work = ItemWorkFile::read();
    // read() gives kMinRows rows. Row 1 is the C0002 line, whose quantity of 1 appears as −1.
    EXPECT_EQ(work.size(), ItemWorkFile::kMinRows);
    EXPECT_EQ(work[1].KESZLET, -1);
}

TEST_F(StornoTest, RefusalsAreCollectedIntoOneMessage)
{
    // Every refusal text ends in '\r'. The pending one also lists each line the status callback
    // returned, each followed by '\r'.
    const QString open = QStringLiteral("Le nem zárt számlát nem lehet sztornózni.\r");
    const QString pending = QStringLiteral("Rendezetlen NAV státuszú a sztornózandó számla. \rBefogadva\rVárakozik\r");
    struct Case {
        const char* name;
        bool closed;
        bool cancelledBefore;
        QString status;
        QString expected; // %1: number of the earlier storno
    };
    // Refusals are joined in a fixed order: not closed, then already cancelled, then an unsettled
    // report. The statuses "Nincs" and "Rendben" let the storno through.
    const QList<Case> cases = {
        {"open", false, false, QStringLiteral("Nincs"), open},
        {"pending report", true, false, QStringLiteral("Befogadva\rVárakozik"), pending},
        {"cancelled already",
         true,
         true,
         QStringLiteral("Nincs"),
         QStringLiteral("Ez a számla már sztornózott a %1 bizonylattal.\r")},
        {"open and cancelled",
         false,
         true,
         QStringLiteral("Rendben"),
         open + QStringLiteral("Ez a számla már sztornózott a %1 bizonylattal.\r")},
        {"all three",
         false,
         true,
         QStringLiteral("Befogadva\rVárakozik"),
         open + QStringLiteral("Ez a számla már sztornózott a %1 bizonylattal.\r") + pending},
        {"never sent", true, false, QStringLiteral("Nincs"), {}},
        {"reported", true, false, QStringLiteral("Rendben"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes a fresh invoice, so numbers keep growing across cases. The earlier
        // storno's number is therefore taken from storno() rather than written out.
        const QString kod = standardInvoice(true);
        QString first;
        if (c.cancelledBefore) {
            first = storno(QDate(2026, 3, 10));
            ASSERT_FALSE(first.isEmpty());
        }
        // Reopening comes after the earlier storno, which itself needs a closed invoice.
        if (!c.closed)
            db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = '' WHERE KOD = ?"), {kod});
        ASSERT_TRUE(onInvoice(kod));
        dialogs.shown.clear();
        // Counts are taken before the attempt, so a refusal must leave both unchanged.
        const qint64 h = headers(), it = itemRows();
        QStringList asked;
        const QString made = storno(QDate(2026, 3, 10), true, [&](const QString& key) {
            asked << key;
            return c.status;
        });
        // The status is asked exactly once, for the number plus "/BSZ", even when other refusals
        // already apply.
        EXPECT_EQ(asked, QStringList{kod + QStringLiteral("/BSZ")});
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(made.isEmpty());
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
            continue;
        }
        EXPECT_EQ(made, QString());
        // All refusals arrive as one message. A %1 in the expected text is filled with the earlier
        // storno's number.
        EXPECT_EQ(dialogs.shown, QStringList{c.expected.contains(QStringLiteral("%1")) ? c.expected.arg(first) : c.expected});
        EXPECT_EQ(headers(), h) << "nothing is created";
        EXPECT_EQ(itemRows(), it);
        EXPECT_FALSE(reg->Table1->isEditing());
    }
}

TEST_F(StornoTest, MendedFault_StatusIsReadFreshFromTheSendRecord)
{
    const QString kod = standardInvoice();
    // The header still says reported, the send record knows better.
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET nav_status = 'Beküldve,OK' WHERE KOD = ?"), {kod});
    db::Database::instance().exec(QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam, result_kod, result_message, "
                                                 "allapot) VALUES (?, 'Befogadva', 'Feldolgozásra vár', 'befogadva')"),
                                  {kod + QStringLiteral("/BSZ")});
    ASSERT_TRUE(onInvoice(kod));
    EXPECT_EQ(storno(QDate(2026, 3, 10), true, &NavSend::Nav_szamla_status), QString());
    // The state is put in words, followed by the result code in parentheses and the result
    // message, each line ending in '\r'.
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("Rendezetlen NAV státuszú a sztornózandó számla. \r"
                                         "A NAV befogadta, a feldolgozás eredménye még nem ismert "
                                         "(Befogadva)\rFeldolgozásra vár\r")});

    // Sent with an unknown outcome: the state is named, with no empty line after it.
    db::Database::instance().exec(QStringLiteral("UPDATE nav_online_szamlak SET allapot = 'elküldve', result_kod = '', "
                                                 "result_message = ''"));
    ASSERT_TRUE(onInvoice(kod));
    dialogs.shown.clear();
    EXPECT_EQ(storno(QDate(2026, 3, 10), true, &NavSend::Nav_szamla_status), QString());
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("Rendezetlen NAV státuszú a sztornózandó számla. \r"
                                         "Ellenőrzés alatt: a beküldés eredménye még nem ismert\r")});

    // Marked by hand: done.
    db::Database::instance().exec(QStringLiteral("UPDATE nav_online_szamlak SET result_kod = 'Rendben (mfr)', allapot = 'kész'"));
    ASSERT_TRUE(onInvoice(kod));
    EXPECT_EQ(storno(QDate(2026, 3, 10), true, &NavSend::Nav_szamla_status), QStringLiteral("2026-00002"));
}

TEST_F(StornoTest, MendedFault_AlreadyCancelledComparesTheExactLongNumber)
{
    // An older invoice without a long number, and a storno of another invoice.
    const QString old = standardInvoice();
    // Without a long number, the storno refers to the invoice by its number plus "/BSZ". No site
    // suffix is set in this test.
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET kod_hosszu = '' WHERE KOD = ?"), {old});
    // A second invoice (2026-00002) and its storno (2026-00003) supply another STORNO reference
    // that must not be mistaken for this one.
    standardInvoice();
    const QString otherStorno = storno(QDate(2026, 3, 10));
    ASSERT_EQ(otherStorno, QStringLiteral("2026-00003"));
    EXPECT_EQ(InvoiceStorno::cancelledBy(InvoiceKind::forint(), {}), QString()) << "an empty number matches nothing";

    // The older invoice is cancelled normally and referred to by the long number of its number.
    ASSERT_TRUE(onInvoice(old));
    const QString oldStorno = storno(QDate(2026, 3, 10));
    ASSERT_EQ(oldStorno, QStringLiteral("2026-00004")) << dialogs.shown.join("|").toStdString();
    // Both the view and the new header's STORNO use the reference 2026-00001/BSZ built from the
    // number.
    EXPECT_EQ(view.kod_hosszu, QStringLiteral("2026-00001/BSZ"));
    EXPECT_EQ(row(QStringLiteral("mszkifej"), oldStorno)["STORNO"].toString(), QStringLiteral("2026-00001/BSZ"));
    ASSERT_TRUE(onInvoice(old));
    // That reference now matches exactly, so a second storno is refused and names 2026-00004.
    EXPECT_EQ(storno(QDate(2026, 3, 10)), QString());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Ez a számla már sztornózott a 2026-00004 bizonylattal.\r")});

    // A reference that only begins with the long number, or differs from it in case, is another invoice's.
    const QString third = standardInvoice();
    const QString fourth = standardInvoice();
    // otherStorno's reference becomes third's long number followed by "/02", so it only begins
    // with "third/BSZ". oldStorno's reference becomes fourth's number with a lowercase "/bsz".
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET STORNO = ? WHERE KOD = ?"),
                                  {third + QStringLiteral("/BSZ/02"), otherStorno});
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET STORNO = ? WHERE KOD = ?"),
                                  {fourth + QStringLiteral("/bsz"), oldStorno});
    // Neither stored reference equals the exact long number, so both invoices can still be
    // cancelled.
    for (const QString& kod : {third, fourth}) {
        ASSERT_TRUE(onInvoice(kod));
        dialogs.shown.clear();
        EXPECT_FALSE(storno(QDate(2026, 3, 10)).isEmpty()) << kod.toStdString() << dialogs.shown.join("|").toStdString();
    }
}

TEST_F(StornoTest, SecondStornoIsRefusedWithTheNumberOfTheFirst)
{
    const QString kod = standardInvoice();
    const QString first = storno(QDate(2026, 3, 10));
    ASSERT_EQ(first, QStringLiteral("2026-00002"));
    ASSERT_TRUE(onInvoice(kod));
    // The second attempt on the same invoice names the first storno and creates nothing.
    EXPECT_EQ(storno(QDate(2026, 3, 10)), QString());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Ez a számla már sztornózott a 2026-00002 bizonylattal.\r")});
}

TEST_F(StornoTest, MendedFault_CancelledDialogOrFailedSaveLeavesNothing)
{
    const QString kod = standardInvoice();
    const QVariantMap before = row(QStringLiteral("mszkifej"), kod);
    const qint64 h = headers(), it = itemRows();

    // Cancelling at the dialog adds no header or item row and ends editing.
    EXPECT_EQ(storno(QDate(2026, 3, 10), false), QString());
    EXPECT_EQ(headers(), h);
    EXPECT_EQ(itemRows(), it);
    EXPECT_FALSE(reg->Table1->isEditing());

    // The storno object going away with its header pending (an error on the way) drops it too.
    ASSERT_TRUE(onInvoice(kod));
    {
        // The scope ends with the new header still pending after begin. Destroying the storno
        // object must drop that header.
        InvoiceStorno s(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
        ASSERT_TRUE(s.begin(nostatus()));
    }
    EXPECT_FALSE(reg->Table1->isEditing());
    EXPECT_EQ(headers(), h);

    // The items cannot be written: the header posted before them goes back too.
    db::Database::instance().exec(
        QStringLiteral("CREATE TRIGGER no_items BEFORE INSERT ON mktet BEGIN SELECT RAISE(ABORT, 'tele a lemez'); END"));
    ASSERT_TRUE(onInvoice(kod));
    EXPECT_EQ(storno(QDate(2026, 3, 10)), QString());
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The message opens with a fixed sentence and then carries the database's error text.
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A sztornó számla mentése nem sikerült, az adatok a mentés "
                                                           "előtti állapotban maradtak.\r")))
        << dialogs.shown[0].toStdString();
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("tele a lemez")));
    EXPECT_EQ(headers(), h);
    EXPECT_EQ(itemRows(), it);
    EXPECT_EQ(row(QStringLiteral("mszkifej"), kod), before);
    EXPECT_EQ(reg->Table1->text(QStringLiteral("KOD")), kod) << "the register stands on the invoice again";
    // The trigger is dropped so the next step can write items again.
    db::Database::instance().exec(QStringLiteral("DROP TRIGGER no_items"));

    // A number that cannot be given stops before anything is appended.
    db::Database::instance().exec(QStringLiteral("INSERT INTO mszkifej (KOD) VALUES ('2026-0000x')"));
    ASSERT_TRUE(onInvoice(kod));
    dialogs.shown.clear();
    EXPECT_EQ(storno(QDate(2026, 3, 10)), QString());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("nem olvasható"))) << dialogs.shown[0].toStdString();
    EXPECT_EQ(headers(), h + 1);
    EXPECT_FALSE(reg->Table1->isEditing());
}

TEST_F(StornoTest, CashInvoicesStornoGetsNoPaymentDate)
{
    // This is a cash invoice. Its storno keeps the payment method but leaves TELJESITVE null and
    // STELJESITVE empty.
    makeInvoice({{"C0002", 1, 2000, 5}}, QStringLiteral("Készpénz"));
    const QString kod = storno(QDate(2026, 3, 10));
    ASSERT_FALSE(kod.isEmpty());
    const QVariantMap h = row(QStringLiteral("mszkifej"), kod);
    EXPECT_TRUE(h["TELJESITVE"].isNull()) << h["TELJESITVE"].toString().toStdString();
    EXPECT_EQ(h["STELJESITVE"].toString(), QString());
    EXPECT_EQ(h["FIZMOD"].toString(), QStringLiteral("Készpénz"));
}

TEST_F(StornoTest, DateWarningsOfTheStorno)
{
    struct Case {
        const char* name;
        QDate lastInvoice;
        QDate stornoDate;
        QString warning;
    };
    const QString head = QStringLiteral("Számlával keltével kapcsolatos észrevétel: \r");
    // The fixture's today is 2026.03.10, as the second case's text shows. The same day as the last
    // invoice gives no notice. A later day that is not today gives the not-today notice with today
    // in parentheses. A day before the last invoice gives the earlier-than-last notice.
    const QList<Case> cases = {
        {"today, last of today", QDate(2026, 3, 10), QDate(2026, 3, 10), {}},
        {"yesterday, last the day before",
         QDate(2026, 3, 8),
         QDate(2026, 3, 9),
         head + QStringLiteral(" Számla kelte nem a mai nap a gép naptára alapján.\r\r\r2026.03.09 -> ( 2026.03.10 )")},
        {"before the last",
         QDate(2026, 3, 9),
         QDate(2026, 3, 8),
         head + QStringLiteral(" Számla kelte az utolsó számla készítési dátumától korábbi.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kod = standardInvoice();
        // No WHERE clause: every header gets the date, so the last invoice is dated c.lastInvoice.
        db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET DATUM = ?"), {db::toStorage(c.lastInvoice)});
        ASSERT_TRUE(onInvoice(kod));
        dialogs.shown.clear();
        // A date notice does not stop the storno; it is only shown.
        ASSERT_FALSE(storno(c.stornoDate).isEmpty());
        EXPECT_EQ(dialogs.shown, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    }
}

TEST_F(StornoTest, DateChangeTouchesOnlyTheDates)
{
    standardInvoice();
    const QString kod = storno(QDate(2026, 3, 10));
    ASSERT_FALSE(kod.isEmpty());
    const QVariantMap before = row(QStringLiteral("mszkifej"), kod);
    const auto linesBefore = items(kod);
    ASSERT_TRUE(onInvoice(kod));

    InvoiceStorno s(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    // beginDateChange reopens the saved storno in Modify mode and shows its own figures negated
    // back, as the checks below show.
    ASSERT_TRUE(s.beginDateChange());
    EXPECT_EQ(reg->szerkesztesi_mod, InvoiceEditMode::Modify);
    EXPECT_EQ(s.view().kod_hosszu, QStringLiteral("2026-00002/BSZ")) << "its own number";
    EXPECT_EQ(s.view().netto, 1000) << "its amounts with the sign reversed";
    EXPECT_EQ(s.view().afa, 172);
    EXPECT_EQ(s.view().stornoKelte, QDate(2026, 3, 10));
    const auto shown = ItemWorkFile::readStorno();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].KESZLET, 2) << "its lines with the sign reversed";
    // Confirming the storno's current date yields no notice.
    const platform::Outcome first = s.confirm(QDate(2026, 3, 10));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.notices().isEmpty()) << "the previous invoice's date is allowed: " << first.texts().join("|").toStdString();

    ASSERT_TRUE(onInvoice(kod));
    InvoiceStorno s2(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    ASSERT_TRUE(s2.beginDateChange());
    const platform::Outcome second = s2.confirm(QDate(2026, 3, 12));
    ASSERT_TRUE(second);
    // Only DATUM changes on the header. Setting it back makes the whole row equal to the row
    // before the change.
    QVariantMap after = row(QStringLiteral("mszkifej"), kod);
    EXPECT_EQ(after["DATUM"].toString(), QStringLiteral("2026-03-12"));
    after["DATUM"] = before["DATUM"];
    EXPECT_EQ(after, before) << "nothing but the date";
    auto linesAfter = items(kod);
    ASSERT_EQ(linesAfter.size(), linesBefore.size());
    // Likewise, each line changes only its DATUM.
    for (int i = 0; i < linesAfter.size(); ++i) {
        EXPECT_EQ(linesAfter[i]["DATUM"].toString(), QStringLiteral("2026-03-12"));
        linesAfter[i]["DATUM"] = linesBefore[i]["DATUM"];
    }
    EXPECT_EQ(linesAfter, linesBefore);
    // The last invoice changed its date to after today: out of the neighbours' range? It has no
    // next invoice, so only the previous one bounds it.
    EXPECT_TRUE(second.notices().isEmpty()) << second.texts().join("|").toStdString();

    // Cancelled: nothing changes.
    ASSERT_TRUE(onInvoice(kod));
    InvoiceStorno s3(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    // Cancelling a date change leaves the date saved by the previous change, 2026-03-12.
    ASSERT_TRUE(s3.beginDateChange());
    s3.cancel();
    EXPECT_FALSE(reg->Table1->isEditing());
    EXPECT_EQ(row(QStringLiteral("mszkifej"), kod)["DATUM"].toString(), QStringLiteral("2026-03-12"));
}

TEST_F(StornoTest, DateChangeWarnsOutsideTheNeighboursAndRefusesAClosedStorno)
{
    // The storno is the first row; the invoice after it is of 2026.03.05.
    standardInvoice();
    const QString kod = storno(QDate(2026, 3, 1));
    standardInvoice();
    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET DATUM = '2026-03-05' WHERE KOD = '2026-00003'"));
    db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej WHERE KOD = '2026-00001'"));
    ASSERT_TRUE(onInvoice(kod));
    dialogs.shown.clear();
    InvoiceStorno s(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    ASSERT_TRUE(s.beginDateChange());
    const platform::Outcome changed = s.confirm(QDate(2026, 3, 6));
    ASSERT_TRUE(changed);
    // Without a previous invoice the lower bound shown is 2000.01.01, and the upper bound is the
    // next invoice's date. The date 03-06 falls outside, so a notice comes, but the change is
    // still saved.
    EXPECT_EQ(
        changed.texts(),
        QStringList{QStringLiteral("Számlával keltével kapcsolatos észrevétel: \rSzámla kelte adat nem az előző és következő "
                                   "számla dátum tartományában van.\r\r2026.03.06 -> ( 2000.01.01 - 2026.03.05 )")});

    db::Database::instance().exec(QStringLiteral("UPDATE mszkifej SET LEZARVA = 'L' WHERE KOD = ?"), {kod});
    ASSERT_TRUE(onInvoice(kod));
    dialogs.shown.clear();
    InvoiceStorno s2(*reg->Table1, reg->szerkesztesi_mod, *adat->tugyfelek);
    // A closed storno is refused already at beginDateChange, before the dataset starts editing.
    const platform::Outcome refused = s2.beginDateChange();
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.texts(), QStringList{QStringLiteral("A számla lezárva, nem módosítható.")});
    EXPECT_FALSE(reg->Table1->isEditing());
}

} // namespace

// Each amount is converted at 385.5: −100 gives −38 550 and −27 gives −10 408.5, so gross is −48
// 958.5 HUF. brutto stays in the currency: −127, padded to nine characters.
TEST(StornoViewTest, ForintEquivalentsOnlyForAnotherRate)
{
    StornoView v;
    v.devizakod = QStringLiteral("EUR");
    v.arfolyam = 385.5;
    v.netto = -100;
    v.afa = -27;
    EXPECT_TRUE(v.showForint());
    EXPECT_EQ(v.brutto(), QStringLiteral("  -127,00 [EUR]"));
    EXPECT_EQ(v.nettoFt(), QStringLiteral("-38 550,00"));
    EXPECT_EQ(v.afaFt(), QStringLiteral("-10 408,50"));
    EXPECT_EQ(v.bruttoFt(), QStringLiteral("-48 958,50 [HUF]"));
    // A rate of 1 hides forint equivalents even with the code EUR.
    v.arfolyam = 1;
    EXPECT_FALSE(v.showForint());
}
