/*
 * Runs whole reports end to end: each test loads an XML layout, binds named row sources, prepares
 * the pages and reads back the text of the rendered PDF or the printed fields. The fixture's
 * renderPages calls prepare, renderToPdf and pdfPages in that order, and checks that the PDF has
 * as many pages as the preparation counted. The tests cover masks, page breaks with repeated
 * headers and running totals, master and detail bands, dataset and query sources, objects changed
 * from code, pictures, figures too wide for their box, and layouts that must be refused with a
 * message.
 */
#include "PdfText.h"
#include "PrintedFields.h"
#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/report/NumberMask.h"
#include "core/report/Report.h"
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using report::LayoutError;
using report::MapRowSource;
using report::Report;

namespace {

// Wraps the given bands in a report element under an XML declaration; the default page is A4 with
// 10 mm margins, which the footer position check below relies on.
QByteArray reportXml(const QString& bands,
                     const QString& page = QStringLiteral(R"(<page size="A4" left="10" top="10" right="10" bottom="10"/>)"))
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n") + page + u'\n' + bands
            + QStringLiteral("\n</report>\n"))
        .toUtf8();
}

int countOf(const QString& haystack, const QString& needle) { return haystack.count(needle); }

} // namespace

class ReportEngineTest : public DbTest {
protected:
    // Prepares once and renders that same preparation, so the page count compared is the one the
    // PDF was written from; the returned list holds one text per page.
    QStringList renderPages(const Report& r)
    {
        const auto prepared = r.prepare();
        const QString file = path(QStringLiteral("out.pdf"));
        EXPECT_TRUE(report::renderToPdf(*prepared, file));
        const QStringList pages = pdfPages(file);
        EXPECT_EQ(pages.size(), prepared->pageCount());
        return pages;
    }
    // Joins the pages with form feeds so one search can span the whole document.
    QString render(const Report& r) { return renderPages(r).join(u'\f'); }
};

TEST_F(ReportEngineTest, FieldValuesMasksNegativeAmountsAndHungarianLetters)
{
    Report r;
    r.loadXml(reportXml(QStringLiteral(R"(
      <band type="data" source="tetelek" height="6">
        <text x="0" y="0" w="90" h="6">[NEV]</text>
        <text x="90" y="0" w="50" h="6" align="right" mask="### ### ##0.00 Ft">[ERTEK]</text>
        <text x="140" y="0" w="40" h="6" mask="yyyy.MM.dd">Kelt: [tetelek.DATUM]</text>
      </band>)")),
              QStringLiteral("proba.lrf"));
    // The second row mixes Ő and Ü with õ and û, which must print as given; its negative amount
    // checks that the sign stays before the first group.
    MapRowSource rows({{{"NEV", QStringLiteral("Árvíztűrő tükörfúrógép")}, {"ERTEK", 1234567.5}, {"DATUM", "2020-07-01"}},
                       {{"NEV", QStringLiteral("ŐSZI ÜGYLET õ û")}, {"ERTEK", -98765.4}, {"DATUM", "2020-12-31"}}});
    r.setSource(QStringLiteral("TETELEK"), &rows); // source names are case-insensitive
    const QString text = render(r);
    // ' +' between columns accepts however many blanks the PDF text puts between separate boxes.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Árvíztűrő tükörfúrógép +1 234 567,50 Ft +Kelt: 2020.07.01"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("ŐSZI ÜGYLET õ û +-98 765,40 Ft +Kelt: 2020.12.31"))))
        << text.toStdString();
}

TEST_F(ReportEngineTest, LongListRepeatsHeadersNumbersPagesAndTotals)
{
    Report r;
    r.loadXml(reportXml(QStringLiteral(R"(
      <band type="pageHeader" height="10"><text x="0" y="0" w="190" h="8" bold="1">Próba Kft. terméklistája</text></band>
      <band type="title" height="10"><text x="0" y="0" w="190" h="8" size="14">EGYSZERI CÍMSOR</text></band>
      <band type="columnHeader" height="8"><text x="0" y="0" w="100" h="8">Megnevezés</text><text x="100" y="0" w="80" h="8" align="right">Érték</text></band>
      <band type="data" source="t" height="10">
        <text x="0" y="0" w="20" h="10">[#LINE].</text>
        <text x="20" y="0" w="80" h="10">[NEV]</text>
        <text x="100" y="0" w="80" h="10" align="right" mask="### ### ##0.00">[ERTEK]</text>
      </band>
      <band type="summary" height="12">
        <text x="0" y="0" w="100" h="6">Darab: [COUNT()]</text>
        <text x="100" y="0" w="80" h="6" align="right" mask="### ### ##0.00 Ft">Összesen: [SUM(ERTEK)]</text>
      </band>
      <band type="pageFooter" height="10">
        <text x="0" y="0" w="100" h="8" mask="### ### ##0.00">Átvitel: [SUM(t.ERTEK)]</text>
        <text x="100" y="0" w="80" h="8" align="right">[#PAGE]. oldal / [#PAGES]</text>
      </band>)")),
              QStringLiteral("lista.lrf"));
    // Rows 'Tétel 001' to 'Tétel 070' have ERTEK = i × 1000.5, so the grand total is 1000.5 × 70 ×
    // 71 / 2 = 2 486 242,50; zero padding keeps 'Tétel 1' from matching inside 'Tétel 10'.
    QList<QVariantMap> data;
    for (int i = 1; i <= 70; ++i)
        data << QVariantMap{{"NEV", QStringLiteral("Tétel %1").arg(i, 3, 10, QChar(u'0'))}, {"ERTEK", i * 1000.5}};
    MapRowSource rows(data);
    r.setSource(QStringLiteral("t"), &rows);
    const QStringList pages = renderPages(r);
    // Seventy 10 mm rows cannot fit on two pages under these headers and footers, so at least
    // three pages are expected.
    ASSERT_GE(pages.size(), 3);
    // next is the number of the first row not yet found; it carries across pages, so a row skipped
    // or printed twice breaks the count.
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& page = pages[p];
        SCOPED_TRACE(page.toStdString());
        EXPECT_EQ(countOf(page, QStringLiteral("Próba Kft. terméklistája")), 1);
        // The title band prints only on the first page, while the page header prints on every
        // page.
        EXPECT_EQ(countOf(page, QStringLiteral("EGYSZERI CÍMSOR")), p == 0 ? 1 : 0);
        // [#PAGES] prints the page total on every page, so even the first page must show '/ 3'
        // when there are three.
        EXPECT_TRUE(page.contains(QStringLiteral("%1. oldal / %2").arg(p + 1).arg(pages.size())));
        // Rows continue where the previous page stopped; the footer carries the running total.
        double pageEnd = 0;
        const int firstOnPage = next;
        // Consumes this page's rows in order and stops at the first row not found here, which must
        // then open the next page.
        while (next <= 70 && page.contains(QStringLiteral("Tétel %1").arg(next, 3, 10, QChar(u'0')))) {
            EXPECT_TRUE(page.contains(QStringLiteral("%1.").arg(next)));
            ++next;
        }
        const bool lastPage = p == pages.size() - 1;
        if (!lastPage) {
            // The last page may hold only the summary, so it is exempt from these checks.
            EXPECT_GT(next, firstOnPage) << "every page but a summary-only one carries rows";
            EXPECT_EQ(countOf(page, QStringLiteral("Megnevezés")), 1) << "column header on every page with rows";
        }
        // The sum of i × 1000.5 for i = 1 to next-1; with next = 25 it is 1000.5 × 24 × 25 / 2 =
        // 300 150. The footer's SUM(t.ERTEK) must show this total of the rows printed so far.
        pageEnd = 1000.5 * (next - 1) * next / 2;
        EXPECT_TRUE(page.contains(QStringLiteral("Átvitel: ") + report::formatMask(pageEnd, QStringLiteral("### ### ##0.00"))));
        EXPECT_EQ(page.contains(QStringLiteral("Összesen:")), lastPage);
    }
    EXPECT_EQ(next, 71) << "every row printed once, in order";
    // No row runs into the page footer (A4: 297 mm, bottom margin 10, footer 10).
    const auto prepared = r.prepare();
    for (const auto& page : prepared->pages)
        for (const auto& item : page.items)
            if (prepared->layout.bands[size_t(item.band)].type == report::Band::Type::Data) {
                // origin.y() plus the 10 mm band height is the row's bottom edge; the 1e-6 absorbs
                // floating-point error.
                EXPECT_LE(item.origin.y() + 10, 297 - 10 - 10 + 1e-6);
            }
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Darab: 70")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Összesen: 2 486 242,50 Ft")));
}

TEST_F(ReportEngineTest, MasterRowsWithTheirDetailRowsAndDetailTotal)
{
    Report r;
    r.loadXml(reportXml(QStringLiteral(R"(
      <band type="data" source="szamla" height="7"><text x="0" y="0" w="100" h="7" bold="1">Számla [KOD]</text></band>
      <band type="detail" source="tetel" height="6">
        <text x="10" y="0" w="10" h="6">[#LINE]</text>
        <text x="20" y="0" w="80" h="6">[NEV]</text>
        <text x="100" y="0" w="40" h="6" align="right" mask="### ##0">[ERTEK]</text>
      </band>
      <band type="summary" height="8"><text x="0" y="0" w="140" h="8" align="right" mask="### ##0">Tételek: [COUNT(tetel)], összesen [SUM(tetel.ERTEK)]</text></band>)")),
              QStringLiteral("szamlak.lrf"));
    // Two invoices: A1 with two items and A2 with one. Detail rows are looked up by the invoice's
    // KOD.
    MapRowSource invoices({{{"KOD", "A1"}}, {{"KOD", "A2"}}});
    const QHash<QString, QList<QVariantMap>> items{
        {"A1", {{{"NEV", "alma"}, {"ERTEK", 1000}}, {{"NEV", "körte"}, {"ERTEK", 2000}}}},
        {"A2", {{{"NEV", "szilva"}, {"ERTEK", 500}}}}};
    // The detail source starts empty but declares its columns, so the layout's [NEV] and [ERTEK]
    // are known before any rows are loaded.
    MapRowSource lines({}, {QStringLiteral("NEV"), QStringLiteral("ERTEK")});
    // The reload callback reads the master's current KOD, so each walk of the detail band yields
    // the items of the invoice just printed.
    lines.setReload([&] { return items.value(invoices.field(QStringLiteral("KOD")).toString()); });
    r.setSource(QStringLiteral("szamla"), &invoices);
    r.setSource(QStringLiteral("tetel"), &lines);
    // simplified() collapses the page breaks and the blanks between boxes into single spaces.
    const QString text = render(r).simplified();
    // [#LINE] restarts at 1 for each master row, and the summary counts all three detail rows:
    // 1000 + 2000 + 500 = 3 500.
    EXPECT_TRUE(text.contains(QStringLiteral("Számla A1 1 alma 1 000 2 körte 2 000 Számla A2 1 szilva 500")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tételek: 3, összesen 3 500")));
}

TEST_F(ReportEngineTest, DatasetRowsInFilterAndOrderBesideTheCurrentRowOfAnother)
{
    // Three articles, each priced 10.0, so the computed DUPLA column reads 20,00 on every row.
    for (const char* kod : {"00002", "00003", "00004"})
        db::Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, ELADAR) VALUES (?, ?, ?)"),
                                      {QString::fromLatin1(kod), QStringLiteral("Cikk ") + QLatin1String(kod), 10.0});
    db::Dataset header(QStringLiteral("cikktorzs"));
    header.setOrder({QStringLiteral("KOD")});
    header.open();
    // The header dataset's current row is the one CurrentOnly exposes; the expected 'Fej: Cikk
    // 00003' shows which row this selects.
    header.moveTo(1);
    db::Dataset items(QStringLiteral("cikktorzs"));
    // Descending by KOD, with 00003 filtered out, the data band should print 00004 before 00002.
    items.setOrder({QStringLiteral("-KOD")});
    items.setFilter([](const db::Record& r) { return r.text(QStringLiteral("KOD")) != QStringLiteral("00003"); });
    items.open();
    Report r;
    r.loadXml(reportXml(QStringLiteral(R"(
      <band type="pageHeader" height="10"><text x="0" y="0" w="100" h="8">Fej: [fej.NEV]</text></band>
      <band type="data" source="tetel" height="6">
        <text x="0" y="0" w="60" h="6">[KOD]</text>
        <text x="60" y="0" w="60" h="6" mask="##0.00">[DUPLA]</text>
      </band>)")),
              QStringLiteral("fej.lrf"));
    // CurrentOnly offers the report just the dataset's current row, so the page header can refer
    // to it as fej.NEV.
    report::DatasetRowSource fej(header, {}, report::DatasetRowSource::Rows::CurrentOnly);
    // Adds a computed field named 'dupla' holding twice ELADAR; the layout asks for [DUPLA], so
    // the name matches regardless of case.
    report::DatasetRowSource tetel(items, {{QStringLiteral("dupla"), [](const db::FieldReader& row) {
                                                return QVariant(row.number(QStringLiteral("ELADAR")) * 2);
                                            }}});
    r.setSource(QStringLiteral("fej"), &fej);
    r.setSource(QStringLiteral("tetel"), &tetel);
    const QString text = render(r).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Fej: Cikk 00003 00004 20,00 00002 20,00"))) << text.toStdString();
    // Walking the rows for the report must not move the dataset's own cursor, which stays at
    // position 0.
    EXPECT_EQ(items.pos(), 0) << "the dataset's current row is left alone";
}

// A query's rows are read as the report walks them: walked again as a detail for each
// master row and for a second preparation, they come again, whole and in order.
TEST_F(ReportEngineTest, QueryRowsReadAgainForEachWalk)
{
    // The rows are inserted out of order. ELADAR is KOD × 1000.25, so 00002 to 00005 cost 2
    // 000,50, 3 000,75, 4 001,00 and 5 001,25.
    for (const char* kod : {"00003", "00002", "00004", "00005"})
        db::Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, ELADAR) VALUES (?, ?, ?)"),
                                      {QString::fromLatin1(kod),
                                       QStringLiteral("Cikk ") + QLatin1String(kod),
                                       QString::fromLatin1(kod).toDouble() * 1000.25});
    Report r;
    r.loadXml(reportXml(QStringLiteral(R"(
      <band type="data" source="szamla" height="7"><text x="0" y="0" w="100" h="7">Számla [KOD]</text></band>
      <band type="detail" source="cikk" height="6">
        <text x="20" y="0" w="80" h="6">[#LINE]. [kod] [Nev]</text>
        <text x="100" y="0" w="40" h="6" align="right" mask="### ##0.00">[ar]</text>
      </band>
      <band type="summary" height="8">
        <text x="0" y="0" w="40" h="8">[COUNT(cikk)] tétel</text>
        <text x="100" y="0" w="40" h="8" mask="### ##0.00">[SUM(cikk.ar)]</text>
      </band>)")),
              QStringLiteral("lekerdezes.lrf"));
    MapRowSource invoices({{{"KOD", "A1"}}, {{"KOD", "A2"}}});
    // The ? is bound to 4500.0, which drops 00005; ORDER BY KOD restores the order the inserts
    // scrambled.
    report::QueryRowSource items(QStringLiteral("SELECT KOD, NEV, ELADAR AS AR FROM cikktorzs WHERE ELADAR < ? ORDER BY KOD"),
                                 {4500.0});
    r.setSource(QStringLiteral("szamla"), &invoices);
    r.setSource(QStringLiteral("cikk"), &items);
    // [kod], [Nev] and [ar] match the query's upper-case columns. The three rows total 9 002,25,
    // so two masters give 6 lines and 18 004,50.
    const QString once = QStringLiteral("1. 00002 Cikk 00002 2 000,50 2. 00003 Cikk 00003 3 000,75 "
                                        "3. 00004 Cikk 00004 4 001,00");
    const QString expected =
        QStringLiteral("Számla A1 ") + once + QStringLiteral(" Számla A2 ") + once + QStringLiteral(" 6 tétel 18 004,50");
    // Each preparation must read the query afresh and produce the same text both times.
    for (int run = 0; run < 2; ++run) {
        const auto prepared = r.prepare();
        ASSERT_EQ(prepared->pageCount(), 1);
        EXPECT_EQ(prepared->pageTexts(0).join(u' '), expected) << "run " << run;
    }
    // Without rows the columns are known all the same: the masters print with no lines.
    report::QueryRowSource none(QStringLiteral("SELECT KOD, NEV, ELADAR AS AR FROM cikktorzs WHERE ELADAR < 0"));
    r.setSource(QStringLiteral("cikk"), &none);
    const auto empty = r.prepare();
    EXPECT_EQ(empty->pageTexts(0).join(u' '), QStringLiteral("Számla A1 Számla A2 0 tétel 0,00"));
    // A column the table lacks fails when the source is constructed, before any report uses it.
    EXPECT_THROW(report::QueryRowSource(QStringLiteral("SELECT NINCS FROM cikktorzs")), db::DbError);
}

// Figures drawn past their box lost their sign and first digits to the next column. A figure
// now prints whole on one line whatever the layout says, smaller where its box is narrow, or
// "###" where even the smallest size is too wide; a text sharing its box gives way first and
// still prints whole, the figure keeping two thirds of its size.
TEST_F(ReportEngineTest, MendedFault_FiguresPrintWholeOrAsMarksAndTheTextBesideThemGivesWay)
{
    Report r;
    r.loadXml(reportXml(QStringLiteral(R"(
      <band type="data" source="sorok" height="6">
        <text name="szeles" x="0" y="0" w="40" h="6" size="9" align="right" mask="### ### ##0.00 Ft">[ERTEK]</text>
        <text name="szuk" x="45" y="0" w="12" h="6" size="9" align="right" mask="### ### ##0.00">[ERTEK]</text>
        <text name="egyseggel" x="60" y="0" w="22" h="6" size="9" align="right" mask="### ##0.###">[DB] [EGYSEG]</text>
        <text name="elotte" x="85" y="0" w="30" h="6" size="9">Összesen: [ERTEK]</text>
      </band>
      <band type="summary" height="6">
        <text name="osszeg" x="0" y="0" w="12" h="6" size="9" align="right" mask="### ##0.00">[SUM(ERTEK)]</text>
      </band>)")),
              QStringLiteral("szamok.lrf"));
    // The sum printed by 'osszeg' is 12.5 − 9 999 999 999 999.99 = −9 999 999 999 987,49, which
    // the expectations below require to show as '###' in its 12 mm box.
    MapRowSource rows({{{"ERTEK", 12.5}, {"DB", 2}, {"EGYSEG", QStringLiteral("db")}},
                       {{"ERTEK", -9'999'999'999'999.99}, {"DB", -12.5}, {"EGYSEG", QStringLiteral("karton (24 palackos)")}}});
    r.setSource(QStringLiteral("sorok"), &rows);
    const QList<PrintedField> fields = printedFields(*r.prepare(), path(QStringLiteral("szamok.pdf")));
    // The expected reading of each named field, one entry per printed row; the summary prints
    // once.
    const struct {
        const char* name;
        QList<const char*> read; // row by row
    } cases[] = {
        {"szeles", {"12,50 Ft", "-9 999 999 999 999,99 Ft"}},
        {"szuk", {"12,50", "###"}},
        {"egyseggel", {"2 db", "-12,5 karton (24 palackos)"}},
        {"elotte", {"Összesen: 12,5", "Összesen: -9999999999999,99"}},
        {"osszeg", {"###"}},
    };
    for (const auto& c : cases) {
        const QList<PrintedField> f = fieldsOf(fields, QString::fromLatin1(c.name));
        ASSERT_EQ(f.size(), c.read.size()) << c.name;
        for (int i = 0; i < f.size(); ++i) {
            EXPECT_TRUE(f[i].figure) << c.name;
            // Blanks are removed on both sides, so only the characters and their order are
            // compared, not the spacing.
            EXPECT_EQ(f[i].read().remove(u' '), QString::fromUtf8(c.read[i]).remove(u' ')) << c.name << " " << i;
            // The first word must still lead, so a sign or leading digits pushed out of the box
            // would fail here.
            EXPECT_TRUE(f[i].read().startsWith(QString::fromUtf8(c.read[i]).section(u' ', 0, 0))) << c.name << " " << i;
            EXPECT_TRUE(f[i].inside()) << c.name << " " << i << ": " << f[i].read().toStdString();
        }
    }
    const QList<PrintedField> qty = fieldsOf(fields, QStringLiteral("egyseggel"));
    ASSERT_FALSE(qty[0].words.isEmpty());
    ASSERT_FALSE(qty[1].words.isEmpty());
    // Row two's figure shares its box with a long unit and is shrunk, but to no less than two
    // thirds of its height in row one; the 0.01 absorbs rounding.
    EXPECT_GE(qty[1].words[0].box.height(), qty[0].words[0].box.height() * 2 / 3 - 0.01) << "the figure stays readable";
}

TEST_F(ReportEngineTest, NamedObjectTextVisibilityAndSizeFromCode)
{
    Report r;
    r.loadXml(reportXml(QStringLiteral(R"(
      <band type="pageHeader" height="40">
        <text name="Memo1" x="0" y="0" w="100" h="8">sablon szövege</text>
        <text name="Memo2" x="0" y="10" w="100" h="8">rejtendő felirat</text>
        <text name="labsor" x="0" y="20" w="100" h="8">[FIELD_NOT_USED_WHEN_SET]</text>
      </band>)")),
              QStringLiteral("nevek.lrf"));
    // The lookups below use memo1, Memo1 and LABSOR for the same kind of names, so all of them
    // rely on matching that ignores case.
    ASSERT_NE(r.findObject(QStringLiteral("MEMO1")), nullptr) << "names are case-insensitive";
    EXPECT_EQ(r.findObject(QStringLiteral("nincsilyen")), nullptr);
    // setText replaces the template text, so 'sablon szövege' must no longer print.
    r.findObject(QStringLiteral("memo1"))->setText(QStringLiteral(" Eredeti példány."));
    r.findObject(QStringLiteral("Memo2"))->setVisible(false);
    // Text set by the program is printed as it is: brackets are not field references.
    r.findObject(QStringLiteral("LABSOR"))->setText(QStringLiteral("Lábléc [nem mező] õ"));
    // The size can still be changed after the text is set, and the set text must still print.
    r.findObject(QStringLiteral("Memo1"))->setSize(150, 8);
    const QString text = render(r);
    EXPECT_TRUE(text.contains(QStringLiteral("Eredeti példány.")));
    EXPECT_FALSE(text.contains(QStringLiteral("sablon szövege")));
    EXPECT_FALSE(text.contains(QStringLiteral("rejtendő felirat")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lábléc [nem mező] õ")));
}

TEST_F(ReportEngineTest, PictureFromFileShownResizedAndHidden)
{
    // A PNG, whose reader is built in: loading the JPEG plugin here made the leak checker of
    // the sanitizer build stop on the plugin's thread storage. The invoice printing tests
    // print the JPEG logo.
    QImage logo(40, 20, QImage::Format_RGB32);
    // A solid red 40×20 image, so any pixel painted from it has high red and low green.
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(path(QStringLiteral("logo.png")), "PNG"));
    Report r;
    // Zero margins put the 20×10 mm box at the page's top-left corner, so point (10, 5) lies
    // inside it and (30, 15) outside.
    r.loadXml(reportXml(QStringLiteral(R"(
      <band type="pageHeader" height="60">
        <picture name="Picture1" x="0" y="0" w="20" h="10" file="logo.png" keepAspect="0"/>
      </band>)"),
                        QStringLiteral(R"(<page size="A4" left="0" top="0" right="0" bottom="0"/>)")),
              QStringLiteral("kep.lrf"));
    // Paints page 1 at 1 pixel per millimetre and reads the colour at a point.
    const auto pixelAt = [&](int xMm, int yMm) {
        // Prepares anew on each call, so changes made through findObject after loading show in the
        // next reading.
        const auto prepared = r.prepare();
        QImage page(210, 297, QImage::Format_RGB32);
        // 1000 dots per metre is 1 per millimetre, matching the 210×297 pixel A4 page.
        page.setDotsPerMeterX(1000);
        page.setDotsPerMeterY(1000);
        page.fill(Qt::white);
        QPainter painter(&page);
        prepared->paintPage(painter, 0);
        painter.end();
        return QColor(page.pixel(xMm, yMm));
    };
    EXPECT_GT(pixelAt(10, 5).red(), 200);
    EXPECT_LT(pixelAt(10, 5).green(), 80) << "logo painted";
    EXPECT_EQ(pixelAt(30, 15), QColor(Qt::white)) << "outside the picture's size";
    r.findObject(QStringLiteral("picture1"))->setSize(40, 20);
    EXPECT_LT(pixelAt(30, 15).green(), 80) << "grown from code";
    r.findObject(QStringLiteral("picture1"))->setVisible(false);
    EXPECT_EQ(pixelAt(10, 5), QColor(Qt::white)) << "hidden";
    // A missing picture file leaves an empty place and prints the rest.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("logo.png"))));
    r.findObject(QStringLiteral("picture1"))->setVisible(true);
    // loadPicture reports false for the deleted file, and the place stays white instead of the
    // whole report failing.
    EXPECT_FALSE(r.findObject(QStringLiteral("picture1"))->loadPicture(QStringLiteral("logo.png")));
    EXPECT_EQ(pixelAt(10, 5), QColor(Qt::white));
}

struct BrokenCase {
    const char* name;
    const char* xml;      // nullptr: the file does not exist
    const char* expected; // part of the message besides the file name
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenLayoutTest : public ReportEngineTest, public ::testing::WithParamInterface<BrokenCase> {};

// Every step from loading to writing the PDF sits inside the try, so the error may come from any
// of them; the absent out.pdf then shows it came before anything was written.
TEST_P(BrokenLayoutTest, ClearHungarianMessageNamingTheFileAndNothingPrinted)
{
    const BrokenCase& c = GetParam();
    const QString file = path(QStringLiteral("hibas.lrf"));
    // A null xml leaves hibas.lrf unwritten, which gives the missing-file case.
    if (c.xml) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.xml);
    }
    // Source t with a NEV column is bound, so only the layout itself can be at fault.
    MapRowSource rows({{{"NEV", "x"}}});
    QString message;
    try {
        Report r;
        r.load(file);
        r.setSource(QStringLiteral("t"), &rows);
        const auto prepared = r.prepare();
        report::renderToPdf(*prepared, path(QStringLiteral("out.pdf")));
    } catch (const LayoutError& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("\"hibas.lrf\""))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.pdf"))));
}

// UnknownField's text element starts on the file's second line, after the embedded newline, so its
// message must give '(2. sor)'. The last argument names each case after BrokenCase::name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BrokenLayoutTest,
    ::testing::Values(BrokenCase{"Missing", nullptr, "nem található"},
                      BrokenCase{"NotXml", "<report><band type=\"data\" source=\"t\" height=\"5\">", "nem olvasható XML"},
                      BrokenCase{"UnknownField",
                                 "<report><band type=\"data\" source=\"t\" height=\"5\">\n<text x=\"0\" y=\"0\" w=\"9\" "
                                 "h=\"5\">[NEVX]</text></band></report>",
                                 "ismeretlen mezőre hivatkozik: \"hibas.lrf\" – [NEVX] (2. sor)"},
                      BrokenCase{"UnknownSource",
                                 "<report><band type=\"data\" source=\"t\" height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" "
                                 "h=\"5\">[cikk.NEV]</text></band></report>",
                                 "ismeretlen adatforrásra"},
                      BrokenCase{"UnknownElement",
                                 "<report><band type=\"data\" source=\"t\" height=\"5\"><script/></band></report>",
                                 "ismeretlen elem: <script>"},
                      BrokenCase{"BadNumber", "<report><band type=\"data\" source=\"t\" height=\"öt\"/></report>", "hibás szám"},
                      BrokenCase{"Unclosed",
                                 "<report><band type=\"data\" source=\"t\" height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" "
                                 "h=\"5\">[NEV</text></band></report>",
                                 "lezáratlan"}),
    [](const auto& info) { return std::string(info.param.name); });
