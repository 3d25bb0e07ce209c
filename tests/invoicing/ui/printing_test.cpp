/*
 * Tests invoice printing end to end: the copy labels and amount-in-words helpers of InvoicePrint,
 * the rule that refuses to print an open invoice that must first be reported, page contents and
 * paging, the logo, the rollback when recording a print fails, and the register window's commands.
 * The PrintTest fixture stores a seller in system, and add() stores an invoice header in mszkifej,
 * with totals it computes, plus its lines in mktet. openOn() then opens an InvoiceRegister on that
 * invoice. print() and preview() render the prepared report to a numbered PDF and return its page
 * texts, and header() reads one column of the stored header; all three go through reg, so openOn
 * must run first.
 */
#include "../InvoiceFixture.h"
#include "PdfText.h"
#include "core/routines/Routines.h"
#include "invoicing/InvoicePrint.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/ui/Teladasok.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QImage>
#include <QRegularExpression>

namespace {

// One invoice line; rate is a VAT percent that add() sorts into a base column only when it is
// exactly 0, 5, 18 or 27.
struct Line {
    QString nev;
    double qty;
    double price;
    double rate;
};

// One invoice with its lines and the totals the register would store.
struct Invoice {
    // The defaults give a 2026 invoice for buyer V0001; tests override the date and buyer where
    // the print rules depend on them.
    QString kod = QStringLiteral("2026-00001");
    QDate datum = QDate(2026, 3, 2);
    QString avkod = QStringLiteral("V0001");
    // Empty means open; a counted print stores "L" here as it closes the invoice.
    QString lezarva;
    QString storno;
    QString bank;
    QString megjegyzes;
    // Stored as nav_status, which the print rules read; in the guard test an empty value is
    // treated as not yet reported.
    QString navStatus;
    // Stored as POTL_FT, the number of prints so far, which picks the next copy label.
    double potl = 0;
    QList<Line> lines;
};

} // namespace

class PrintTest : public InvoiceTest {
protected:
    // aktho is the label printed for the 0 % rate and lablec_sor is the footer line, while
    // leporello with peldanysz 2 picks the label sequence checked below; the logo starts off so
    // that only logo tests need a picture file.
    void SetUp() override
    {
        InvoiceTest::SetUp();
        settings().aktho = QStringLiteral("AAM");
        settings().lablec_sor = QStringLiteral("Varnolt online számla V 5.0.0");
        settings().leporello = true;
        settings().peldanysz = 2;
        settings().kelllogo = false;
        // The one seller row, read for the seller block and for the bank printed when an invoice
        // has none.
        db::Database::instance().exec(
            QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS, TULAJDON1, IRSZAM, VAROS, CIM, ADOSZAM, BANK, email) "
                           "VALUES ('2026', 'Varga és Fia Kereskedelmi Bt.', 'Vas- és műszaki bolt', '6000', 'Kecskemét', "
                           "'Kossuth Lajos utca 12.', '21456789-2-03', '11732002-20512345', 'iroda@vargaesfia.hu')"));
    }

    // Stores the header and lines with totals worked out here; for the eight sample lines the 27 %
    // base is 39 370 with 10 629,90 VAT, the 5 % base is 6 200 with 310 and the 0 % base is 2 500,
    // giving net 48 070, VAT 10 939,90 and a total of 59 009,90.
    void add(const Invoice& inv)
    {
        double alap[4] = {0, 0, 0, 0};
        const double rates[4] = {0, 5, 18, 27};
        double net = 0, vat = 0;
        for (const Line& l : inv.lines) {
            const double v = l.qty * l.price;
            // A rate outside the four columns still adds to net and vat but to no base column.
            for (int i = 0; i < 4; ++i)
                if (l.rate == rates[i])
                    alap[i] += v;
            net += v;
            vat += v * l.rate / 100;
        }
        // The payment deadline is the date plus eight days, so 2020.03.02 gives 2020.03.10; the
        // buyer's name, address and tax number are the same literals for every invoice, and afa0
        // is written as a literal 0.
        db::Database::instance().exec(
            QStringLiteral("INSERT INTO mszkifej (KOD, kod_hosszu, DATUM, TELJ_DAT, FIZ_HAT, LEZARVA, AVKOD, AVNEV1, AVIRSZAM, "
                           "AVVAROS, AVCIM, AVADOSZAM, FIZMOD, RENDMOD, STORNO, bank, MEGJEGYZES, nav_status, POTL_FT, SZAMLFT, AFA_ERTEK, "
                           "MINDOSSZESEN, ALAP0, ALAP5, ALAP18, ALAP27, afa0, afa5, afa18, afa27, ossz0, ossz5, ossz18, ossz27) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 'Kovács és Társa Kft.', '1111', 'Budapest', 'Fő utca 1.', "
                           "'12345678-2-41', 'Átutalás', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)"),
            {inv.kod, inv.kod, db::toStorage(inv.datum), db::toStorage(inv.datum), db::toStorage(inv.datum.addDays(8)),
             inv.lezarva, inv.avkod, inv.storno, inv.bank, inv.megjegyzes, inv.navStatus, inv.potl, net, vat, net + vat, alap[0], alap[1],
             alap[2], alap[3], alap[1] * 0.05, alap[2] * 0.18, alap[3] * 0.27, alap[0], alap[1] * 1.05, alap[2] * 1.18,
             alap[3] * 1.27});
        // Lines are tied to their header only by KOD, so each invoice in a test needs its own
        // code.
        for (const Line& l : inv.lines)
            db::Database::instance().exec(
                QStringLiteral("INSERT INTO mktet (KOD, NEV, KESZLET, EGYSEGAR, AFA, MEGYSEG) VALUES (?, ?, ?, ?, ?, 'db')"),
                {inv.kod, l.nev, l.qty, l.price, l.rate});
    }

    // The register standing on the invoice.
    void openOn(const QString& kod)
    {
        // A new register on each call, so no row position from an earlier invoice carries over.
        reg = std::make_unique<InvoiceRegister>();
        reg->open();
        ASSERT_TRUE(reg->Table1->locate(QStringLiteral("KOD"), kod));
        reg->refresh();
    }

    // Prints the current invoice into a PDF and gives its pages; empty when nothing printed.
    QStringList print(bool* counted = nullptr)
    {
        // The counter gives each render its own file, so a later call never reads an earlier PDF.
        const QString file = path(QStringLiteral("print%1.pdf").arg(++files));
        bool rendered = false;
        // The lambda stands in for the printer: it records whether a PDF was written, and its
        // result is what InvoicePrint takes as the printer's answer.
        const bool ok = InvoicePrint::print(*reg->Table1, *reg->Table2, [&](const report::PreparedReport& r) {
            rendered = report::renderToPdf(r, file);
            return rendered;
        });
        // ok is InvoicePrint's own verdict, which can be false even though a page was rendered, as
        // when recording the print fails.
        if (counted)
            *counted = ok;
        return rendered ? pdfPages(file) : QStringList();
    }
    QStringList preview()
    {
        const auto rep = InvoicePrint::preview(*reg->Table1, *reg->Table2);
        if (!rep)
            return {};
        const QString file = path(QStringLiteral("preview%1.pdf").arg(++files));
        EXPECT_TRUE(report::renderToPdf(*rep, file));
        return pdfPages(file);
    }
    QVariant header(const char* column)
    {
        // Read from the database rather than the register's row, so it shows what was committed.
        return db::Database::instance().scalar(QStringLiteral("SELECT %1 FROM mszkifej WHERE KOD = ?").arg(QLatin1String(column)),
                                               {reg->Table1->text(QStringLiteral("KOD"))});
    }
    // One line of text; the PDF's "fi" and "fl" ligatures read as letters.
    static QString squeeze(const QString& s)
    {
        // simplified() also collapses runs of whitespace, so amount text with two spaces before
        // the cents matches an expected text with one.
        return QString(s).replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl")).simplified();
    }

    std::unique_ptr<InvoiceRegister> reg;
    int files = 0;
    // All but two are at 27 %, with one line at 5 % and one at 0 %; their totals are worked out at
    // add().
    const QList<Line> eightLines = {
        {QStringLiteral("Csavar M6 horganyzott"), 200, 12.5, 27},   {QStringLiteral("Alátét M6"), 200, 3.2, 27},
        {QStringLiteral("Szerelési munkadíj"), 3, 8500, 27},        {QStringLiteral("Szakkönyv: Vasszerkezetek"), 1, 6200, 5},
        {QStringLiteral("Fúrószár 8 mm"), 4, 1490, 27},             {QStringLiteral("Tiplicsomag 50 db"), 2, 1890, 27},
        {QStringLiteral("Szállítás (ÁFA mentes)"), 1, 2500, 0},     {QStringLiteral("Kábelkötegelő"), 100, 9.9, 27},
    };
};

// With leporello, print p gets the original label (with a leading space) first, then numbered
// copies until the copy count is used, then certified copies. With 2 copies, p 0 to 3 give the
// original, copy 1, and certified copies 1 and 2; with 0 copies the first print is already a
// certified copy. Without leporello, sor1 carries the copy-count line on every print and sor6
// stays empty.
TEST(CopyLabel, FollowsPrintCountCopiesAndPaperKind)
{
    const struct {
        bool leporello;
        int copies;
        QList<const char*> labels;   // the labels of the first prints, in order
    } cases[] = {
        {true, 2, {" Eredeti példány.", "1. példány.", "1. hiteles másolat.", "2. hiteles másolat."}},
        {true, 1, {" Eredeti példány.", "1. hiteles másolat.", "2. hiteles másolat."}},
        {true, 0, {"1. hiteles másolat.", "2. hiteles másolat."}},
        {true, 3, {" Eredeti példány.", "1. példány.", "2. példány.", "1. hiteles másolat."}},
        {false, 3, {"Készült 3 példányban.", "Készült 3 példányban."}},
    };
    for (const auto& c : cases)
        for (int p = 0; p < c.labels.size(); ++p) {
            const auto label = InvoicePrint::copyLabel(c.leporello, c.copies, p);
            EXPECT_EQ(label.sor1, QString::fromUtf8(c.labels[p])) << c.leporello << " N=" << c.copies << " P=" << p;
            EXPECT_EQ(label.sor6, c.leporello ? QStringLiteral("Készült %1 példányban.").arg(c.copies) : QString());
        }
}

// The amount is taken to cents before splitting: 1234.56 gives words for 1234 and 56/100, while
// 0.999 becomes 1.00 and gives words for 1 with 00/100. A negative amount puts the minus word
// before the words for the absolute value, and -0.4 leaves no word for the zero forints. In each
// case two spaces precede the cents.
TEST(AmountInWords, MendedFault_CarriesTheRealFiller)
{
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {1234.56, " azaz EGYezerKETTŐszázHARMINCNÉGY  56/100 Ft"},   // not rounded up to 1235
        {2020, " azaz KETTŐezerHUSZ  00/100 Ft"},
        {15.05, " azaz TIZENÖT  05/100 Ft"},
        {0.999, " azaz EGY  00/100 Ft"},
        {-25.5, " azaz mínuszHUSZONÖT  50/100 Ft"},
        {-0.4, " azaz mínusz  40/100 Ft"},
        {100000, " azaz EGYszázezer  00/100 Ft"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InvoicePrint::azaz(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

// Four prints walk through the two-copy label sequence, each raising POTL_FT by one from 1 to 4
// and leaving the invoice closed.
TEST_F(PrintTest, PrintsCountCopiesCloseTheInvoiceAndCarryTheNextLabel)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);   // before the reporting obligation of small invoices
    inv.avkod = QStringLiteral("V0002");
    inv.lines = eightLines;
    add(inv);
    openOn(inv.kod);
    // Each print adds one ptabla row, and exactly one row carries the invoice title with the
    // original label.
    const qint64 rowsBefore = count(QStringLiteral("SELECT count(*) FROM ptabla"));
    const char* labels[] = {"Eredeti példány.", "1. példány.", "1. hiteles másolat.", "2. hiteles másolat."};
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
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla WHERE SOR5 = 'Számla' AND SOR1 = ' Eredeti példány.'")), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
}

// Three previews all show the original label because POTL_FT stays 0, yet each still adds a ptabla
// row marked with the preview title.
TEST_F(PrintTest, PreviewShowsTheNextLabelAndChangesNothing)
{
    Invoice inv;
    inv.lines = eightLines;
    add(inv);
    openOn(inv.kod);
    const qint64 rowsBefore = count(QStringLiteral("SELECT count(*) FROM ptabla"));
    for (int i = 0; i < 3; ++i) {
        const QStringList pages = preview();
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Nyomtatási kép")));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Eredeti példány.")));
    }
    EXPECT_EQ(header("POTL_FT").toDouble(), 0);
    EXPECT_EQ(header("LEZARVA").toString(), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla")), rowsBefore + 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla WHERE SOR5 = 'Nyomtatási kép'")), 3);
}

// The price sets the VAT of the single 27 % line: 120000 / 0.27 gives 120 000, 100000 / 0.27 sits
// at the threshold and is still refused, and 99999.99 / 0.27 stays just under it and prints. Small
// invoices dated 2020.08.01 to V0001, or dated 2026 to any buyer, are refused unless closed or
// stored as reported. An open high-VAT invoice is refused whatever its status.
TEST_F(PrintTest, MendedFault_OpenInvoiceThatMustBeReportedIsNotPrintedBeforeItIsClosed)
{
    const struct {
        const char* name;
        double price;        // one line at 27 %
        QDate datum;
        const char* avkod;   // V0001 has a tax number, V0002 none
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        Invoice inv;
        // Codes 2026-00001, 2026-00002 and so on keep each case's header and lines apart in the
        // one database.
        inv.kod = QStringLiteral("2026-%1").arg(++n, 5, 10, QLatin1Char('0'));
        inv.datum = c.datum;
        inv.avkod = QString::fromLatin1(c.avkod);
        inv.lezarva = QString::fromLatin1(c.lezarva);
        inv.navStatus = QString::fromUtf8(c.navStatus);
        inv.lines = {{QStringLiteral("Gép"), 1, c.price, 27}};
        add(inv);
        openOn(inv.kod);
        // Counted per case, since each earlier case's preview has already added rows.
        const qint64 rowsBefore = count(QStringLiteral("SELECT count(*) FROM ptabla"));
        bool counted = false;
        const QStringList pages = print(&counted);
        EXPECT_EQ(counted, c.printed);
        EXPECT_EQ(pages.isEmpty(), !c.printed);
        EXPECT_EQ(header("POTL_FT").toInt(), c.printed ? 1 : 0);
        EXPECT_EQ(header("LEZARVA").toString(), c.printed ? QStringLiteral("L") : QString());
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla")), rowsBefore + (c.printed ? 1 : 0));
        // Every refusal shows the same single box, renders no page and counts nothing.
        if (!c.printed)
            EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Nagyértékû számla. Elõbb le kell zárni.")});
        else
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
        // The preview has no guard.
        EXPECT_EQ(preview().size(), 1);
    }
}

TEST_F(PrintTest, InvoiceCarriesItsBlocksItemsTotalsRateTableAndWords)
{
    settings().kellkeses = true;
    settings().k_szoveg = QStringLiteral("Késedelmes fizetés esetén a törvényes kamatot számítjuk fel.");
    settings().kellszoveg = true;
    settings().sz_szoveg = QStringLiteral("Köszönjük, hogy nálunk vásárolt!");
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    inv.megjegyzes = QStringLiteral("Szállítás a telephelyre.");
    inv.lines = eightLines;
    add(inv);
    openOn(inv.kod);
    const QStringList pages = print();
    ASSERT_EQ(pages.size(), 1);
    const QString t = squeeze(pages[0]);
    for (const char* s :
         {"Számla", "Eladó:", "Varga és Fia Kereskedelmi Bt.", "Vas- és műszaki bolt", "6000 Kecskemét", "Kossuth Lajos utca 12.",
          "Adószám: 21456789-2-03", "Bank: 11732002-20512345", "Mail: iroda@vargaesfia.hu", "Vevő", "Kovács és Társa Kft.",
          "1111 Budapest", "Adószám: 12345678-2-41", "Fizetés módja", "Átutalás", "Teljesítés dátuma", "Számla kelte",
          "Fizetési határidő", "2020.03.02", "2020.03.10", "Számlaszám", "2026-00001",
          "Késedelmes fizetés esetén a törvényes kamatot számítjuk fel.", "Termék szolgáltatás megnevezése", "Nettó eár:",
          "1 Csavar M6 horganyzott 200 db 12,50 Ft 2 500,00 Ft 27% 3 175,00 Ft",
          "4 Szakkönyv: Vasszerkezetek 1 db 6 200,00 Ft 6 200,00 Ft 5% 6 510,00 Ft",
          "7 Szállítás (ÁFA mentes) 1 db 2 500,00 Ft 2 500,00 Ft AAM 2 500,00 Ft",
          "Számla végösszege ÁFA nélkül: 48 070,00 Ft", "ÁFA összege: 10 939,90 Ft", "Összesen: 59 009,90 Ft",
          "Alap (Ft) ÁFA (Ft) Össz. ( Ft )", "6200 310 6510", "18 % 0 0 0", "27 % 39370 10629,9 49999,9", "AAM 2500 0 2500",
          "azaz ÖTVENKILENCezerKILENC 90/100 Ft", "Szállítás a telephelyre.", "Átvevő", "Kiállította",
          "Köszönjük, hogy nálunk vásárolt!", "Varnolt online számla V 5.0.0", "1. / 1 oldal"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    // The 0 % line and row carry the aktho label, so this other label must not appear, and an
    // invoice without a storno code gets no storno line.
    EXPECT_FALSE(t.contains(QStringLiteral("TAM")));
    EXPECT_FALSE(t.contains(QStringLiteral("stornója")));
}

// The original has no bank of its own and falls back to the seller's bank, while the storno shows
// its own. Quantity -1 at 1 000 and 27 % gives a total of -1 270 and words with the minus prefix.
TEST_F(PrintTest, StornoLineBankFallbackAndOptionalTextsOff)
{
    Invoice orig;
    orig.datum = QDate(2020, 3, 2);
    orig.avkod = QStringLiteral("V0002");
    orig.lines = {{QStringLiteral("Gép"), 1, 1000, 27}};
    add(orig);
    Invoice storno = orig;
    storno.kod = QStringLiteral("2026-00002");
    storno.storno = QStringLiteral("2026-00001");
    storno.bank = QStringLiteral("OTP 11773016-11111111");
    storno.lines = {{QStringLiteral("Gép"), -1, 1000, 27}};
    add(storno);

    openOn(orig.kod);
    QString t = squeeze(print().join(u' '));
    EXPECT_TRUE(t.contains(QStringLiteral("Bank: 11732002-20512345"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("stornója")));
    EXPECT_FALSE(t.contains(QStringLiteral("Késedelmes")));

    openOn(storno.kod);
    t = squeeze(print().join(u' '));
    EXPECT_TRUE(t.contains(QStringLiteral("Ez a 2026-00001 számla stornója"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Bank: OTP 11773016-11111111")));
    EXPECT_TRUE(t.contains(QStringLiteral("Összesen: -1 270,00 Ft")));
    EXPECT_TRUE(t.contains(QStringLiteral("azaz mínuszEGYezerKETTŐszázHETVEN 00/100 Ft")));
    // The storno line is stored in SOR7 of the storno's ptabla row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla WHERE SOR7 = 'Ez a 2026-00001 számla stornója'")), 1);
    // With the optional texts left off, no row written by either print carries SOR2 or SOR4 text.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ptabla WHERE SOR2 <> '' OR SOR4 <> ''")), 0);
}

// One print spreads sixty lines over several pages. Each name must appear exactly once, the seller
// block and page counter must repeat on every page, and the totals must appear on the last page
// only, while POTL_FT rises by one for the whole print.
TEST_F(PrintTest, SixtyItemsRunOntoFurtherPagesWithTheTotalsAtTheEnd)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    // The zero padding keeps the name numbered 1 from being counted inside names 10 to 19.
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
    for (int p = 0; p < pages.size(); ++p) {
        const QString t = squeeze(pages[p]);
        EXPECT_TRUE(t.contains(QStringLiteral("Eladó:"))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("%1. / %2 oldal").arg(p + 1).arg(pages.size()))) << p;
        EXPECT_EQ(t.contains(QStringLiteral("Összesen:")), p == pages.size() - 1) << p;
    }
    EXPECT_EQ(header("POTL_FT").toInt(), 1);
}

// The cases show the layout's own logo size is 20 by 20: a width that is no number, or an empty
// height, keeps that value, while numbers in bdenev and bdeutvonal replace it. With kelllogo off,
// the picture is hidden and gets no image but still takes the set size.
TEST_F(PrintTest, LogoFromTheWorkingDirectoryInTheSizeOfTheSettings)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    inv.lines = {{QStringLiteral("Gép"), 1, 1000, 27}};
    add(inv);
    openOn(inv.kod);
    // A 40 × 20 picture whose size matches none of the expected ones, so the sizes checked come
    // from settings and layout, not from the image.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(path(QStringLiteral("logo.jpg")), "JPG"));

    // Finds the logo by its object name in any band; gives null when no band has it.
    auto logoOf = [](const report::PreparedReport& r) -> const report::ReportObject* {
        for (const report::Band& b : r.layout.bands)
            for (const report::ReportObject& o : b.objects)
                if (o.name == QLatin1String("Picture1"))
                    return &o;
        return nullptr;
    };
    const struct {
        bool kelllogo;
        const char* w;
        const char* h;
        bool visible;
        QSizeF size;
    } cases[] = {
        {true, "30", "15", true, {30, 15}},
        {true, "harminc", "15", true, {20, 15}},   // a width that is no number keeps the layout's width
        {true, "30", "", true, {30, 20}},          // an empty height keeps the layout's height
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
    // With the file gone, the picture is hidden and no box is shown.
    EXPECT_FALSE(logoOf(*rep)->visible);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The trigger makes closing the invoice fail after the page was rendered, so one page comes back
// but counted is false and one box reports it. POTL_FT and LEZARVA stay unchanged both in the
// database and in the register's row, and no transaction is left open.
TEST_F(PrintTest, MendedFault_FailedPrintCountRollsBackAndSaysSo)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    inv.lines = {{QStringLiteral("Gép"), 1, 1000, 27}};
    add(inv);
    openOn(inv.kod);
    db::Database::instance().exec(QStringLiteral(
        "CREATE TRIGGER no_close BEFORE UPDATE OF LEZARVA ON mszkifej BEGIN SELECT RAISE(ABORT, 'zárolva'); END"));
    bool counted = true;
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
    // A runner returning false makes print return false and leaves POTL_FT at 0.
    EXPECT_FALSE(InvoicePrint::print(*reg->Table1, *reg->Table2, [](const report::PreparedReport&) { return false; }));
    EXPECT_EQ(header("POTL_FT").toDouble(), 0);
}

TEST_F(PrintTest, RegisterButtonsAndKeysPrintAndPreview)
{
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    inv.lines = eightLines;
    add(inv);
    Teladasok w;
    int printed = 0;
    QStringList previewed;
    // Counts as printed only for a one-page report.
    w.printRunner = [&](const report::PreparedReport& r) {
        ++printed;
        return r.pageCount() == 1;
    };
    w.previewRunner = [&](std::shared_ptr<const report::PreparedReport> r) { previewed << r->pageTexts(0).join(u' '); };
    // Gives null when no shortcut action has exactly this label.
    auto action = [&](const char* text) {
        for (QAction* a : w.shortcutActions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(action("Számla előlnézete"), nullptr);
    EXPECT_EQ(action("Számla előlnézete")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    EXPECT_EQ(action("Számla nyomtatása")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // Preview first, so the next check shows that it left POTL_FT at 0.
    action("Számla előlnézete")->trigger();
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_TRUE(previewed[0].contains(QStringLiteral("Nyomtatási kép")));
    EXPECT_EQ(w.Table1()->number(QStringLiteral("POTL_FT")), 0);
    action("Számla nyomtatása")->trigger();
    EXPECT_EQ(printed, 1);
    // The window's row shows the new count and closed flag at once, without reopening.
    EXPECT_EQ(w.Table1()->number(QStringLiteral("POTL_FT")), 1);
    EXPECT_EQ(w.Table1()->text(QStringLiteral("LEZARVA")), QStringLiteral("L"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
}

// The printed invoice and its preview window, for review. Runs only when
// VARNOLT_SCREENSHOT_DIR names a folder (under Xvfb: QT_QPA_PLATFORM=xcb).
TEST_F(PrintTest, Screenshots)
{
    // Files are written only into the folder this names; the test skips when it is unset or empty.
    const QString out = qEnvironmentVariable("VARNOLT_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "VARNOLT_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    // All optional blocks are on, with the logo sized 30 by 20, so the sample shows every part of
    // the page.
    settings().kellkeses = true;
    settings().k_szoveg = QStringLiteral("Késedelmes fizetés esetén a Ptk. szerinti késedelmi kamatot számítjuk fel.");
    settings().kellszoveg = true;
    settings().sz_szoveg = QStringLiteral("Köszönjük, hogy nálunk vásárolt!");
    settings().kelllogo = true;
    settings().bdenev = QStringLiteral("30");
    settings().bdeutvonal = QStringLiteral("20");
    QImage logo(300, 200, QImage::Format_RGB32);
    logo.fill(QColor(0x1f, 0x4e, 0x79));
    {
        QPainter p(&logo);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 60, QFont::Bold));
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("V&F"));
    }
    logo.save(path(QStringLiteral("logo.jpg")), "JPG");
    Invoice inv;
    inv.datum = QDate(2020, 3, 2);
    inv.avkod = QStringLiteral("V0002");
    inv.megjegyzes = QStringLiteral("Szállítás a telephelyre, 2020.03.02-án.");
    inv.lines = eightLines;
    add(inv);
    Invoice many;
    many.kod = QStringLiteral("2026-00002");
    many.datum = inv.datum;
    many.avkod = inv.avkod;
    // Prices 101 to 160; the eight lines where i % 7 is zero use 5 %, the rest 27 %.
    for (int i = 1; i <= 60; ++i)
        many.lines << Line{QStringLiteral("Alkatrész %1").arg(i, 2, 10, QLatin1Char('0')), double(i), 100 + i, i % 7 ? 27.0 : 5.0};
    add(many);
    for (const QString& kod : {inv.kod, many.kod}) {
        openOn(kod);
        // Rendered from the preview, so the print counts stay at 0.
        const auto rep = InvoicePrint::preview(*reg->Table1, *reg->Table2);
        ASSERT_TRUE(rep);
        EXPECT_TRUE(report::renderToPdf(*rep, out + QStringLiteral("/szamla_%1.pdf").arg(kod)));
    }
    Teladasok w;
    w.show();
    ASSERT_TRUE(w.Table1()->locate(QStringLiteral("KOD"), inv.kod));
    w.BitBtn6Click();
    QApplication::processEvents();
    QWidget* preview = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == QStringLiteral("Nyomtatási kép"))
            preview = top;
    ASSERT_NE(preview, nullptr);
    // Gives the window time to lay out and paint before it is grabbed.
    QTest::qWait(300);
    preview->grab().save(out + QStringLiteral("/ReportPreview_szamla.png"));
    preview->close();
}
