/*
 * Tests invoice printing on two levels. Static helpers are tested directly: the copy label of each
 * print and the amount in words. Through the PrintTest fixture, stored invoices are printed and
 * previewed and checked by page text, by the ptabla log rows and by the header's POTL_FT count and
 * LEZARVA closed mark. A real print raises the count and closes the header, while a preview only
 * adds a log row. The last tests read the laid-out fields of a preview to check that quantities
 * and the amount in words fit their boxes whole.
 */
#include "PrintFixture.h"
#include "core/routines/NumberBounds.h"
#include "core/routines/Routines.h"
#include <cmath>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

TEST(CopyLabel, FollowsPrintCountCopiesAndPaperKind)
{
    // The leporello flag selects the paper kind and copies is the copy count per print. labels[p]
    // is the first label line expected when the invoice has already been printed p times.
    const struct {
        bool leporello;
        int copies;
        QList<const char*> labels; // the labels of the first prints, in order
    } cases[] = {
        {true, 2, {" Eredeti példány.", "1. példány.", "1. hiteles másolat.", "2. hiteles másolat."}},
        {true, 1, {" Eredeti példány.", "1. hiteles másolat.", "2. hiteles másolat."}},
        {true, 0, {"1. hiteles másolat.", "2. hiteles másolat."}},
        {true, 3, {" Eredeti példány.", "1. példány.", "2. példány.", "1. hiteles másolat."}},
        {false, 3, {"Készült 3 példányban.", "Készült 3 példányban."}},
    };
    for (const auto& c : cases)
        for (int p = 0; p < c.labels.size(); ++p) {
            // With leporello paper and 2 copies, p=0 gives the original and p=1 the first copy.
            // From p=2 the certified copies count up from 1, and with 0 copies the very first
            // print is already a certified copy. On other paper the copy-count line moves up into
            // sor1 and sor6 stays empty.
            const auto label = InvoicePrint::copyLabel(c.leporello, c.copies, p);
            EXPECT_EQ(label.sor1, QString::fromUtf8(c.labels[p])) << c.leporello << " N=" << c.copies << " P=" << p;
            EXPECT_EQ(label.sor6, c.leporello ? QStringLiteral("Készült %1 példányban.").arg(c.copies) : QString());
        }
}

TEST(AmountInWords, MendedFault_CarriesTheRealFiller)
{
    // Each amount is paired with its exact text: a leading blank, the words in capitals joined
    // without spaces, two blanks, then the hundredths.
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {1234.56, " azaz EGYezerKETTŐszázHARMINCNÉGY  56/100 Ft"}, // not rounded up to 1235
        {2020, " azaz KETTŐezerHUSZ  00/100 Ft"},
        {15.05, " azaz TIZENÖT  05/100 Ft"},
        {0.999, " azaz EGY  00/100 Ft"},
        {-25.5, " azaz mínuszHUSZONÖT  50/100 Ft"},
        {-0.4, " azaz mínusz  40/100 Ft"},
        {100000, " azaz EGYszázezer  00/100 Ft"},
    };
    // 1234.56 keeps 1234 as the whole part instead of rounding to 1235. 0.999 rounds its
    // hundredths to 00 and carries into EGY. A negative amount starts with mínusz, and for -0.4 no
    // words stand between it and the hundredths.
    for (const auto& c : cases)
        EXPECT_EQ(InvoicePrint::azaz(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

TEST_F(PrintTest, PrintsCountCopiesCloseTheInvoiceAndCarryTheNextLabel)
{
    const Invoice inv = addEightLines(QDate(2020, 3, 2)); // before the reporting obligation of small invoices
    openOn(inv.kod);
    // The log count is taken after opening, so only rows written by the four prints below are
    // counted.
    const qint64 rowsBefore = count(QStringLiteral("SELECT count(*) FROM ptabla"));
    const char* labels[] = {"Eredeti példány.", "1. példány.", "1. hiteles másolat.", "2. hiteles másolat."};
    // The invoice has two copies, so four prints walk through original, first copy and two
    // certified copies. Each print must raise POTL_FT by one, leave LEZARVA at L and report
    // through counted that the count was stored.
    for (int i = 0; i < 4; ++i) {
        bool counted = false;
        const QStringList pages = print(&counted);
        ASSERT_EQ(pages.size(), 1) << i;
        EXPECT_TRUE(counted);
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(labels[i]))) << pages[0].toStdString();
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Készült 2 példányban.")));
        EXPECT_EQ(header("POTL_FT").toInt(), i + 1);
        EXPECT_EQ(header("LEZARVA").toString(), QStringLiteral("L"));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla")), rowsBefore + 4);
    // Only the first print's log row has the original label, with its leading blank, under the
    // Számla title in SOR5.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla WHERE SOR5 = 'Számla' AND SOR1 = ' Eredeti példány.'")), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
}

TEST_F(PrintTest, PreviewShowsTheNextLabelAndChangesNothing)
{
    Invoice inv;
    inv.lines = eightLines;
    add(inv);
    openOn(inv.kod);
    const qint64 rowsBefore = count(QStringLiteral("SELECT count(*) FROM ptabla"));
    // Repeated previews all show the label of the next real print, because a preview neither
    // counts nor closes the invoice.
    for (int i = 0; i < 3; ++i) {
        const QStringList pages = preview();
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Nyomtatási kép")));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Eredeti példány.")));
    }
    EXPECT_EQ(header("POTL_FT").toDouble(), 0);
    EXPECT_EQ(header("LEZARVA").toString(), QString());
    // Each preview still logs one row, marked by the preview title in SOR5.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla")), rowsBefore + 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla WHERE SOR5 = 'Nyomtatási kép'")), 3);
}

TEST_F(PrintTest, MendedFault_OpenInvoiceThatMustBeReportedIsNotPrintedBeforeItIsClosed)
{
    // Each case is one invoice with a single 27 % line priced so that its VAT lands above, at or
    // below 100000. The case also sets the date, the buyer, the closed mark and the reporting
    // status, and says whether the print may go out.
    const struct {
        const char* name;
        double price; // one line at 27 %
        QDate datum;
        const char* avkod; // V0001 has a tax number, V0002 none
        const char* lezarva;
        const char* navStatus;
        bool printed;
    } cases[] = {
        {"high VAT, open", 120000 / 0.27, QDate(2020, 3, 2), "V0002", "", "", false},
        {"high VAT storno, open", -120000 / 0.27, QDate(2020, 3, 2), "V0002", "", "", false},
        {"VAT at the threshold, open", 100000 / 0.27, QDate(2019, 3, 2), "V0002", "", "", false},
        {"high VAT, closed", 120000 / 0.27, QDate(2020, 3, 2), "V0002", "L", "", true},
        {"small, before the obligation", 99999.99 / 0.27, QDate(2020, 3, 2), "V0002", "", "", true},
        {"small, buyer with tax number since 2020.07.01", 1000, QDate(2020, 8, 1), "V0001", "", "", false},
        {"small, any buyer since 2021", 1000, QDate(2026, 3, 2), "V0002", "", "", false},
        {"small since 2021, report failed", 1000, QDate(2026, 3, 2), "V0002", "", "Hibás", false},
        {"small since 2021, reported", 1000, QDate(2026, 3, 2), "V0002", "", "Beküldve,OK", true},
        {"small since 2021, closed", 1000, QDate(2026, 3, 2), "V0002", "L", "", true},
        {"high VAT marked reported but open", 120000 / 0.27, QDate(2026, 3, 2), "V0002", "", "Beküldve,OK (mfr)", false},
    };
    int n = 0;
    // In these cases a high-VAT invoice prints only once closed, whatever its status says. A small
    // invoice before its reporting obligation prints while open. Under the obligation it prints
    // when closed or when its status reads Beküldve,OK, but not when reporting failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        Invoice inv;
        // n numbers the invoices 2026-00001 upward, one per case, so they do not collide.
        inv.kod = QStringLiteral("2026-%1").arg(++n, 5, 10, QLatin1Char('0'));
        inv.datum = c.datum;
        inv.avkod = QString::fromLatin1(c.avkod);
        inv.lezarva = QString::fromLatin1(c.lezarva);
        inv.navStatus = QString::fromUtf8(c.navStatus);
        inv.lines = {{QStringLiteral("Gép"), 1, c.price, 27}};
        add(inv);
        openOn(inv.kod);
        const qint64 rowsBefore = count(QStringLiteral("SELECT count(*) FROM ptabla"));
        bool counted = false;
        const QStringList pages = print(&counted);
        // A refused print leaves everything as it was: no pages, no count, no closed mark and no
        // log row.
        EXPECT_EQ(counted, c.printed);
        EXPECT_EQ(pages.isEmpty(), !c.printed);
        EXPECT_EQ(header("POTL_FT").toInt(), c.printed ? 1 : 0);
        EXPECT_EQ(header("LEZARVA").toString(), c.printed ? QStringLiteral("L") : QString());
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla")), rowsBefore + (c.printed ? 1 : 0));
        // A small invoice is refused because it must be reported, not for its value.
        const bool small = std::fabs(c.price * 0.27) < 100000;
        if (!c.printed)
            EXPECT_EQ(dialogs.shown,
                      QStringList{small ? QStringLiteral("A számlát be kell küldeni az adóhatóságnak. "
                                                         "Előbb le kell zárni és be kell küldeni.")
                                        : QStringLiteral("Nagyértékű számla. Előbb le kell zárni.")});
        else
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
        // The preview has no guard.
        EXPECT_EQ(preview().size(), 1);
    }
}

TEST_F(PrintTest, InvoiceCarriesItsBlocksItemsTotalsRateTableAndWords)
{
    // Switching on the late-payment text and the closing text puts both texts on the page.
    settings().kellkeses = true;
    settings().k_szoveg = QStringLiteral("Késedelmes fizetés esetén a törvényes kamatot számítjuk fel.");
    settings().kellszoveg = true;
    settings().sz_szoveg = QStringLiteral("Köszönjük, hogy nálunk vásárolt!");
    const Invoice inv = addEightLines(QDate(2020, 3, 2), QStringLiteral("Szállítás a telephelyre."));
    openOn(inv.kod);
    const QStringList pages = print();
    ASSERT_EQ(pages.size(), 1);
    const QString t = squeeze(pages[0]);
    // The strings follow the page from top to bottom. They run through the seller and buyer
    // blocks, the payment and dates, and the numbered item lines with unit price, net, rate and
    // gross. Then come the totals, the per-rate table, where a rate with no items shows zeros, the
    // words, the note passed to addEightLines and the footer with the page count.
    for (const char* s : {"Számla",
                          "Eladó:",
                          "Varga és Fia Kereskedelmi Bt.",
                          "Vas- és műszaki bolt",
                          "6000 Kecskemét",
                          "Kossuth Lajos utca 12.",
                          "Adószám: 21456789-2-03",
                          "Bank: 11732002-20512345",
                          "Mail: iroda@vargaesfia.hu",
                          "Vevő",
                          "Kovács és Társa Kft.",
                          "1111 Budapest",
                          "Adószám: 12345678-2-41",
                          "Fizetés módja",
                          "Átutalás",
                          "Teljesítés dátuma",
                          "Számla kelte",
                          "Fizetési határidő",
                          "2020.03.02",
                          "2020.03.10",
                          "Számlaszám",
                          "2026-00001",
                          "Késedelmes fizetés esetén a törvényes kamatot számítjuk fel.",
                          "Termék szolgáltatás megnevezése",
                          "Nettó eár:",
                          "1 Csavar M6 horganyzott 200 db 12,50 Ft 2 500,00 Ft 27% 3 175,00 Ft",
                          "4 Szakkönyv: Vasszerkezetek 1 db 6 200,00 Ft 6 200,00 Ft 5% 6 510,00 Ft",
                          "7 Szállítás (ÁFA mentes) 1 db 2 500,00 Ft 2 500,00 Ft AAM 2 500,00 Ft",
                          "Számla végösszege ÁFA nélkül: 48 070,00 Ft",
                          "ÁFA összege: 10 939,90 Ft",
                          "Összesen: 59 009,90 Ft",
                          "Alap (Ft) ÁFA (Ft) Össz. ( Ft )",
                          "6 200,00 310,00 6 510,00",
                          "18 % 0,00 0,00 0,00",
                          "27 % 39 370,00 10 629,90 49 999,90",
                          "AAM 2 500,00 0,00 2 500,00",
                          "azaz ÖTVENKILENCezerKILENC 90/100 Ft",
                          "Szállítás a telephelyre.",
                          "Átvevő",
                          "Kiállította",
                          "Köszönjük, hogy nálunk vásárolt!",
                          "Varnolt online számla V 5.0.0",
                          "1. / 1 oldal"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    // No TAM rate appears among these items, and a non-storno invoice carries no storno line.
    EXPECT_FALSE(t.contains(QStringLiteral("TAM")));
    EXPECT_FALSE(t.contains(QStringLiteral("stornója")));
}

TEST_F(PrintTest, StornoLineBankFallbackAndOptionalTextsOff)
{
    Invoice orig;
    orig.datum = QDate(2020, 3, 2);
    orig.avkod = QStringLiteral("V0002");
    orig.lines = {{QStringLiteral("Gép"), 1, 1000, 27}};
    add(orig);
    // The storno copies the original and differs only in its number, its reference to the
    // original, its own bank and a negated quantity.
    Invoice storno = orig;
    storno.kod = QStringLiteral("2026-00002");
    storno.storno = QStringLiteral("2026-00001");
    storno.bank = QStringLiteral("OTP 11773016-11111111");
    storno.lines = {{QStringLiteral("Gép"), -1, 1000, 27}};
    add(storno);

    openOn(orig.kod);
    QString t = squeeze(print().join(u' '));
    // Without a bank of its own the invoice prints the bank from the settings, and the
    // late-payment text is off by default here.
    EXPECT_TRUE(t.contains(QStringLiteral("Bank: 11732002-20512345"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("stornója")));
    EXPECT_FALSE(t.contains(QStringLiteral("Késedelmes")));

    openOn(storno.kod);
    t = squeeze(print().join(u' '));
    EXPECT_TRUE(t.contains(QStringLiteral("Ez a 2026-00001 számla stornója"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Bank: OTP 11773016-11111111")));
    // A quantity of -1 at 1000 plus 27 % gives -1270, and the words begin with mínusz.
    EXPECT_TRUE(t.contains(QStringLiteral("Összesen: -1 270,00 Ft")));
    EXPECT_TRUE(t.contains(QStringLiteral("azaz mínuszEGYezerKETTŐszázHETVEN 00/100 Ft")));
    // The storno line is logged in SOR7, and no log row of either print has text in SOR2 or SOR4.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla WHERE SOR7 = 'Ez a 2026-00001 számla stornója'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla WHERE SOR2 <> '' OR SOR4 <> ''")), 0);
}

TEST_F(PrintTest, MendedFault_QuantitiesAndTheRateTablePrintedAsTheScreenShowsThem)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    // 2.5 × 1250.5 = 3126.25 and 1500 × 2 = 3000, a base of 6126.25. 27 % of it is 1654.0875,
    // printed as 1 654,09, for a total of 7 780,34.
    inv.lines = {{QStringLiteral("Lemez"), 2.5, 1250.5, 27}, {QStringLiteral("Huzal"), 1500, 2, 27}};
    add(inv);
    openOn(inv.kod);
    const QString t = squeeze(print().join(u' '));
    for (const char* s : {"1 Lemez 2,5 db 1 250,50 Ft 3 126,25 Ft 27%",
                          "2 Huzal 1 500 db 2,00 Ft 3 000,00 Ft 27%",
                          "27 % 6 126,25 1 654,09 7 780,34",
                          "Összesen: 7 780,34 Ft"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("2.5"))) << "no decimal point on paper";
    EXPECT_FALSE(t.contains(QStringLiteral(", "))) << "no blank after the decimal comma";
}

TEST_F(PrintTest, SixtyItemsRunOntoFurtherPagesWithTheTotalsAtTheEnd)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    // Names are padded to two digits so that counting "Alkatrész 1" cannot also match "Alkatrész
    // 10" to "Alkatrész 19".
    for (int i = 1; i <= 60; ++i)
        inv.lines << Line{QStringLiteral("Alkatrész %1").arg(i, 2, 10, QLatin1Char('0')), double(i), 100, 27};
    add(inv);
    openOn(inv.kod);
    const QStringList pages = print();
    ASSERT_GE(pages.size(), 2);
    const QString all = squeeze(pages.join(u' '));
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(all.count(QStringLiteral("Alkatrész %1").arg(i, 2, 10, QLatin1Char('0'))), 1) << i;
    EXPECT_TRUE(all.contains(QStringLiteral("60 Alkatrész 60 60 db")));
    // Every page repeats the seller block and carries its own number out of the total, while the
    // totals appear only on the last page.
    for (int p = 0; p < pages.size(); ++p) {
        const QString t = squeeze(pages[p]);
        EXPECT_TRUE(t.contains(QStringLiteral("Eladó:"))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("%1. / %2 oldal").arg(p + 1).arg(pages.size()))) << p;
        EXPECT_EQ(t.contains(QStringLiteral("Összesen:")), p == pages.size() - 1) << p;
    }
    // A print that runs over several pages still counts as one print.
    EXPECT_EQ(header("POTL_FT").toInt(), 1);
}

TEST_F(PrintTest, LogoFromTheWorkingDirectoryInTheSizeOfTheSettings)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    inv.lines = {{QStringLiteral("Gép"), 1, 1000, 27}};
    add(inv);
    openOn(inv.kod);
    // The image saved as logo.jpg in the working directory is the logo the layout picks up. Its
    // pixel size does not set the box, which comes from the settings or the layout.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(path(QStringLiteral("logo.jpg")), "JPG"));

    // Returns the object named Picture1 from any band of the prepared report, or nullptr when
    // there is none.
    auto logoOf = [](const report::PreparedReport& r) -> const report::ReportObject* {
        for (const report::Band& b : r.layout.bands)
            for (const report::ReportObject& o : b.objects)
                if (o.name == QLatin1String("Picture1"))
                    return &o;
        return nullptr;
    };
    // bdenev and bdeutvonal hold the logo's width and height as text. The cases show the layout's
    // own box is 20 by 20, which a width that is not a number or an empty height leaves in place.
    // With kelllogo off the box still takes the given size but is hidden and holds no image.
    const struct {
        bool kelllogo;
        const char* w;
        const char* h;
        bool visible;
        QSizeF size;
    } cases[] = {
        {true, "30", "15", true, {30, 15}},
        {true, "harminc", "15", true, {20, 15}}, // a width that is no number keeps the layout's width
        {true, "30", "", true, {30, 20}},        // an empty height keeps the layout's height
        {false, "30", "15", false, {30, 15}},
    };
    for (const auto& c : cases) {
        settings().kelllogo = c.kelllogo;
        settings().bdenev = QString::fromLatin1(c.w);
        settings().bdeutvonal = QString::fromLatin1(c.h);
        const auto rep = InvoicePrint::preview(*reg->Table1, *reg->Table2);
        ASSERT_TRUE(rep);
        const report::ReportObject* o = logoOf(*rep);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->visible, c.visible) << c.w;
        EXPECT_EQ(o->rect.size(), c.size) << c.w;
        EXPECT_EQ(o->image.isNull(), !c.kelllogo);
    }
    // A missing logo prints the invoice without it.
    QFile::remove(path(QStringLiteral("logo.jpg")));
    settings().kelllogo = true;
    const auto rep = InvoicePrint::preview(*reg->Table1, *reg->Table2);
    ASSERT_TRUE(rep);
    EXPECT_FALSE(logoOf(*rep)->visible);
    // The missing file raises no dialog either.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PrintTest, MendedFault_FailedPrintCountRollsBackAndSaysSo)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    inv.lines = {{QStringLiteral("Gép"), 1, 1000, 27}};
    add(inv);
    openOn(inv.kod);
    // The trigger aborts every update of LEZARVA, so storing the print fails after the page has
    // been produced.
    db::Database::instance().exec(
        QStringLiteral("CREATE TRIGGER no_close BEFORE UPDATE OF LEZARVA ON mszkifej BEGIN SELECT RAISE(ABORT, 'zárolva'); END"));
    bool counted = true;
    // The page still comes out, but counted is false and one dialog says the print was not
    // recorded. POTL_FT in the database and in the open table, LEZARVA and the transaction depth
    // are all back to where they were.
    EXPECT_EQ(print(&counted).size(), 1);
    EXPECT_FALSE(counted);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A számla kinyomtatva, de a nyomtatás rögzítése nem sikerült")));
    EXPECT_EQ(header("POTL_FT").toDouble(), 0);
    EXPECT_EQ(header("LEZARVA").toString(), QString());
    EXPECT_EQ(reg->Table1->number(QStringLiteral("POTL_FT")), 0);
    EXPECT_EQ(db::Database::instance().transactionDepth(), 0);

    // A printer that took nothing counts nothing either.
    db::Database::instance().exec(QStringLiteral("DROP TRIGGER no_close"));
    dialogs.shown.clear();
    // A print function that returns false acts as a printer that took nothing, so print returns
    // false and POTL_FT stays at zero.
    EXPECT_FALSE(InvoicePrint::print(*reg->Table1, *reg->Table2, [](const report::PreparedReport&) { return false; }));
    EXPECT_EQ(header("POTL_FT").toDouble(), 0);
}

// A quantity beside a long unit ran out of its box to the left, sign and digits first: the box
// held "‚5 karton (24 palackos)" for -12,5, "67 karton (24 palackos)" for 1 234,567 and
// "99 999 999 999,999 Db" for the largest quantity, and on the bilingual invoice no figure at
// all. The unit now gives way and the quantity prints whole, at two thirds of the line's size
// at least; the bilingual layout a working directory kept from before does the same, or prints
// "###" where its narrower box cannot hold the figure at that size.
TEST_F(PrintTest, MendedFault_QuantityBesideALongUnitKeepsItsSignAndEveryDigit)
{
    const QString unit = QStringLiteral("karton (24 palackos)");
    // Twenty characters, long enough to crowd the quantity in its shared box.
    ASSERT_EQ(unit.size(), 20);
    // read is the text expected in the box on the current layouts. readInOldLayout is the text on
    // the older bilingual layout, where the largest quantity cannot fit at two thirds size and
    // shows ###.
    const struct {
        double qty;
        const char* unit;
        const char* read;
        const char* readInOldLayout;
    } lines[] = {
        {1, "db", "1 db", "1 db"}, // at the line's own size: the measure of the others
        {-12.5, "karton (24 palackos)", "-12,5 karton (24 palackos)", "-12,5 karton (24 palackos)"},
        {1234.567, "karton (24 palackos)", "1 234,567 karton (24 palackos)", "1 234,567 karton (24 palackos)"},
        {-999'999'999'999.999, "Db", "-999 999 999 999,999 Db", "### Db"},
    };
    const struct {
        const char* name;
        bool foreign;
        bool oldLayout; // the bilingual layout with the narrower quantity column it had before
    } layouts[] = {{"forint", false, false}, {"foreign currency", true, false}, {"foreign currency, old layout", true, true}};
    int n = 0;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Invoice inv;
        inv.kod = QStringLiteral("2026-%1").arg(++n, 5, 10, QLatin1Char('0'));
        inv.datum = QDate(2020, 3, 2);
        inv.foreign = layout.foreign;
        for (const auto& l : lines)
            inv.lines << Line{QStringLiteral("Ásványvíz"), l.qty, 1, 27, QString::fromUtf8(l.unit)};
        add(inv);
        openOn(inv.kod, inv.foreign);
        if (layout.oldLayout) {
            QFile f(path(QStringLiteral("szamla_en.lrf")));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray xml = f.readAll();
            f.close();
            // The layout file is edited in place back to the older x and width of two text boxes
            // on the item row. Each current attribute must be found first, so an altered layout
            // file fails here instead of passing unchanged.
            for (const auto& [now, before] : {std::pair{"<text x=\"26\" y=\"0\" w=\"34\"", "<text x=\"26\" y=\"0\" w=\"40\""},
                                              std::pair{"<text x=\"60\" y=\"0\" w=\"26\"", "<text x=\"66\" y=\"0\" w=\"20\""}}) {
                ASSERT_TRUE(xml.contains(now));
                xml.replace(now, before);
            }
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(xml);
        }
        // These are the preview fields whose source is the quantity-and-unit pair, one per item
        // line in order.
        const QList<PrintedField> qty = fieldsOf(previewFields(), QStringLiteral("[KESZLET] [MEGYSEG]"));
        ASSERT_EQ(qty.size(), qsizetype(std::size(lines)));
        ASSERT_FALSE(qty[0].words.isEmpty());
        // The first line, 1 db, prints at full size, so its first word's height is the size the
        // other lines are measured against.
        const double lineSize = qty[0].words[0].box.height();
        for (size_t i = 0; i < std::size(lines); ++i) {
            const QString expected = QString::fromUtf8(layout.oldLayout ? lines[i].readInOldLayout : lines[i].read);
            // Blanks are dropped before comparing. The figure must still come first, lie inside
            // its box and stand at least two thirds of the line's size, with 0.01 allowed for
            // rounding.
            EXPECT_EQ(qty[i].read().remove(u' '), QString(expected).remove(u' ')) << qty[i].printed.toStdString();
            EXPECT_TRUE(qty[i].read().startsWith(expected.section(u' ', 0, 0)))
                << "the figure first: " << qty[i].read().toStdString();
            EXPECT_TRUE(qty[i].inside()) << qty[i].read().toStdString();
            ASSERT_FALSE(qty[i].words.isEmpty());
            EXPECT_GE(qty[i].words[0].box.height(), lineSize * 2 / 3 - 0.01) << qty[i].read().toStdString();
        }
    }
}

// At 8 260 104 942 950,13 the words ended "…KILENCszázÖTVEN", "13/100 Ft" lying outside the
// box, and on the storno they stopped mid-word: up to the largest total an invoice takes, of
// either sign, the words now print whole within their box.
TEST_F(PrintTest, MendedFault_AmountInWordsPrintsWholeUpToTheLargestTotal)
{
    int n = 0;
    // A total near eight trillion and the bound numberbounds::kAmount are each tried with both
    // signs. A single line at rate 0 makes the total equal the price.
    for (const double total : {8'260'104'942'950.13, -8'260'104'942'950.13, numberbounds::kAmount, -numberbounds::kAmount}) {
        SCOPED_TRACE(total);
        Invoice inv;
        inv.kod = QStringLiteral("2026-%1").arg(++n, 5, 10, QLatin1Char('0'));
        inv.datum = QDate(2020, 3, 2);
        inv.lines = {{QStringLiteral("Gépsor"), 1, total, 0}};
        add(inv);
        openOn(inv.kod);
        const QList<PrintedField> fields = previewFields();
        // The one field containing azaz is the amount in words.
        const QList<PrintedField> words = fieldsOf(fields, QStringLiteral("azaz"));
        ASSERT_EQ(words.size(), 1);
        // The words must end with the hundredths and the currency, read back whole apart from
        // blanks and fit their box. They carry mínusz exactly when the total is negative.
        EXPECT_TRUE(words[0].printed.endsWith(QStringLiteral("/100 Ft"))) << words[0].printed.toStdString();
        EXPECT_EQ(words[0].read().remove(u' '), QString(words[0].printed).remove(u' '));
        EXPECT_TRUE(words[0].inside()) << words[0].read().toStdString();
        EXPECT_EQ(words[0].printed.contains(QStringLiteral("mínusz")), total < 0);
        // The grand total field beside the words must read back whole as well.
        const QList<PrintedField> sum = fieldsOf(fields, QStringLiteral("[table1.MINDOSSZESEN]"));
        ASSERT_EQ(sum.size(), 1);
        EXPECT_EQ(sum[0].read().remove(u' '), QString(sum[0].printed).remove(u' '));
    }
}
