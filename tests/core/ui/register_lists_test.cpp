/*
 * Tests the printable register lists: a product list and a code list are prepared from open
 * datasets, rendered to PDF and checked through the PDF's extracted text, and the print entry
 * points are checked for the preview or message they produce. SetUp keeps a copy of the
 * application settings, sets the owner, address and footer fields that appear on the pages, and
 * copies the two layout templates into the test folder. TearDown deletes any preview windows still
 * around and puts the saved settings back. Messages meant for the user are read from
 * dialogs.shown, and previews are found among the top-level widgets.
 */
#include "PdfText.h"
#include "TestEnv.h"
#include "core/registers/RegisterListReports.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/ui/RegisterLists.h"
#include "core/ui/ReportPreview.h"
#include "core/ui/ReportPrinter.h"
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

using db::Database;
using db::Dataset;

class RegisterListsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A full copy of the settings, restored in TearDown so the values set here do not carry
        // into later tests.
        saved_ = settings();
        settings().tulajdonos = QStringLiteral("Próba Kereskedő Kft.");
        settings().irszam = QStringLiteral("6000");
        // irszam_varos already begins with the postal code, which the product test uses to check
        // that the code is not printed twice.
        settings().irszam_varos = QStringLiteral("6000 Kecskemét");
        settings().cim = QStringLiteral("Fő utca 1.");
        settings().lablec_sor = QStringLiteral("Készült a Varnolt számlázóval – lábléc õ û");
        // Each test works on its own copies of the layouts, so a test that overwrites or removes
        // one leaves the source templates untouched.
        for (const char* name : {"raklistakod.lrf", "vtszlista.lrf"})
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/templates/") + QLatin1String(name), path(QLatin1String(name))));
    }
    void TearDown() override
    {
        // Previews are deleted whether visible or not, so one left open by a failed assertion does
        // not reach the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ReportPreview*>(w))
                delete w;
        settings() = saved_;
        DbTest::TearDown();
    }
    void addProduct(const QString& kod, const QString& nev, const QString& afa, double eladar, const QString& me)
    {
        // Values are bound by position; AFA is passed as text, so a rate that is not a number, or
        // is empty, can be stored.
        Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV, AFA, ELADAR, MEGYSEG) VALUES (?, ?, ?, ?, ?)"),
                                  {kod, nev, afa, eladar, me});
    }
    void addCode(const QString& kod, const QString& nev)
    {
        Database::instance().exec(QStringLiteral("INSERT INTO itjsztj (KOD, NEV) VALUES (?, ?)"), {kod, nev});
    }
    // Every call writes the same lista.pdf, replacing the last one, and returns its text; a failed
    // render is recorded as a non-fatal failure and the text is still read.
    QString pdf(const report::PreparedReport& r)
    {
        const QString file = path(QStringLiteral("lista.pdf"));
        EXPECT_TRUE(report::renderToPdf(r, file));
        return pdfText(file);
    }
    static QList<ReportPreview*> previews()
    {
        QList<ReportPreview*> out;
        // Only visible previews count, so a closed one still awaiting deletion is not returned.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
                out << p;
        return out;
    }

    AppSettings saved_;
};

TEST_F(RegisterListsTest, ProductListFollowsTheRegistersFilterAndOrderWithGrossPrices)
{
    addProduct(QStringLiteral("00002"), QStringLiteral("Alma piros"), QStringLiteral("27"), 1000, QStringLiteral("Db"));
    addProduct(QStringLiteral("00003"), QStringLiteral("Körte"), QStringLiteral("5"), 200, QStringLiteral("kg"));
    addProduct(QStringLiteral("00004"), QStringLiteral("ALMÁS pite"), QStringLiteral("x"), 1234567.5, QStringLiteral("Db"));
    addProduct(QStringLiteral("00005"), QStringLiteral("almaecet"), QString(), 100, QStringLiteral("l"));
    Dataset products(QStringLiteral("cikktorzs"));
    // The leading minus orders by KOD descending, as the expected rows below show: 00005, then
    // 00004, then 00002.
    products.setOrder({QStringLiteral("-KOD")});
    // Upper-casing makes the match ignore case: ALMA PIROS, ALMÁS PITE and ALMAECET contain ALM,
    // KÖRTE does not, so three rows remain.
    products.setFilter(
        [](const db::Record& r) { return r.text(QStringLiteral("NEV")).toUpper().contains(QStringLiteral("ALM")); });
    products.open();
    // The row is moved off the first so the test can see that preparing the list, which reads
    // every row, leaves the register at position 1.
    products.moveTo(1);
    const QString text = pdf(*registerlists::prepareProductList(products));
    EXPECT_EQ(products.pos(), 1) << "the register keeps its current row";

    // Fields are separated by runs of spaces in the extracted text, hence the " +" in each
    // pattern. The gross price is net times one plus the rate: 1000 at 27 gives 1 270,00, with a
    // space grouping thousands and a comma before the decimals.
    const QStringList expectedRows = {
        QStringLiteral("00005 +almaecet +l +100,00 *\\n"),              // no rate: no gross price
        QStringLiteral("00004 +ALMÁS pite +Db +x +1 234 567,50 +0,00"), // rate not a number: gross 0
        QStringLiteral("00002 +Alma piros +Db +27 +1 000,00 +1 270,00")};
    int last = -1;
    for (const QString& row : expectedRows) {
        // Each row is matched anywhere in the text and must start after the previous one, which
        // checks the order without fixing what lies between rows.
        const QRegularExpressionMatch m = QRegularExpression(row).match(text);
        ASSERT_TRUE(m.hasMatch()) << row.toStdString() << "\n" << text.toStdString();
        EXPECT_GT(m.capturedStart(), last) << "rows in the register's order";
        last = m.capturedStart();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("Körte"))) << "filtered out";
    // 6000 is both irszam and the start of irszam_varos; the header must show it only once.
    EXPECT_FALSE(text.contains(QStringLiteral("6000 6000"))) << "the postal code once";
    // The two price headings are wrapped onto two lines.
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("Nettó eladási ár +Bruttó eladási ár *\\n[^\\n]*\\( Ft\\) +\\(Ft\\)"))))
        << text.toStdString();
    // Title, column headings, owner, address joined from irszam_varos and cim, the footer exactly
    // as set, the item count, the page number and the creation stamp must all appear.
    for (const char* heading : {"Sorsz.",
                                "Megnevezés",
                                "M.e.",
                                "AFA",
                                "Alapanyagok, számlázható tevékenységek listája",
                                "Próba Kereskedő Kft.",
                                "6000 Kecskemét, Fő utca 1.",
                                "Készült a Varnolt számlázóval – lábléc õ û",
                                "Tételek száma: 3",
                                "1. / 1 oldal",
                                "Készült: 2026.03.10 10:30"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading << "\n" << text.toStdString();
}

TEST_F(RegisterListsTest, CodeListListsTheCodeTable)
{
    addCode(QStringLiteral("01.13"), QStringLiteral("Zöldségféle, dinnye termesztése"));
    addCode(QStringLiteral("62.01"), QStringLiteral("Számítógépes programozás"));
    Dataset codes(QStringLiteral("itjsztj"));
    // Opened without filter or order, so both codes are listed and the count line reads 2.
    codes.open();
    const QString text = pdf(*registerlists::prepareCodeList(codes));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("01.13 +Zöldségféle, dinnye termesztése"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("62.01 +Számítógépes programozás"))));
    for (const char* s : {"TEAOR számok listája", "Azonosító", "Megnevezése", "Tételek száma: 2", "lábléc õ û"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
}

TEST_F(RegisterListsTest, ButtonsOpenANonModalPreviewOrSayWhichLayoutIsBroken)
{
    addProduct(QStringLiteral("00002"), QStringLiteral("Alma"), QStringLiteral("27"), 1000, QStringLiteral("Db"));
    Dataset products(QStringLiteral("cikktorzs"));
    products.open();
    // The preview must come up as a visible top-level window, not modal, showing the prepared
    // pages, with no message shown.
    raklistakodPrint(nullptr, products);
    ASSERT_EQ(previews().size(), 1);
    ReportPreview* preview = previews().first();
    EXPECT_FALSE(preview->isModal());
    EXPECT_TRUE(preview->report().pageTexts(0).join(u'|').contains(QStringLiteral("Alma")));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(preview->pageCount(), preview->report().pageCount()) << "the preview shows the prepared pages";
    preview->close();
    // Deferred deletions are run so a preview that deletes itself on close is gone before the
    // emptiness check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(previews().isEmpty());

    QFile broken(path(QStringLiteral("vtszlista.lrf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The layout is cut off with its band and report elements never closed, and it names the field
    // NEVV; printing from it must show no preview and one message quoting the file name.
    broken.write(
        "<report><band type=\"data\" source=\"itjsztj\" height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" h=\"5\">[NEVV]</text>");
    broken.close();
    Dataset codes(QStringLiteral("itjsztj"));
    codes.open();
    vtszlistaPrint(nullptr, codes);
    EXPECT_TRUE(previews().isEmpty()) << "nothing shown from a broken layout";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("\"vtszlista.lrf\""))) << dialogs.shown.first().toStdString();

    // With the product layout removed, the second message is a not-found message that quotes the
    // missing file's name.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("raklistakod.lrf"))));
    raklistakodPrint(nullptr, products);
    EXPECT_TRUE(previews().isEmpty());
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("A nyomtatási sablon nem található: \"raklistakod.lrf\"."));
}

TEST_F(RegisterListsTest, PrinterOutputWithoutDialog)
{
    addProduct(
        QStringLiteral("00002"), QStringLiteral("Árvíztűrő tükörfúrógép"), QStringLiteral("27"), 1000, QStringLiteral("Db"));
    Dataset products(QStringLiteral("cikktorzs"));
    products.open();
    const auto prepared = registerlists::prepareProductList(products);
    // The page is placed from the paper's corner on a printer as on a PDF.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path(QStringLiteral("nyomtato.pdf")));
    // printOn writes to the given printer without any dialog, here into a PDF file, so the product
    // name can be read back from it.
    ASSERT_TRUE(ReportPrinter::printOn(printer, *prepared, QStringLiteral("lista")));
    EXPECT_TRUE(pdfText(path(QStringLiteral("nyomtato.pdf"))).contains(QStringLiteral("Árvíztűrő tükörfúrógép")));

    // The no-printer path can only be checked where no printer is installed; when the test is
    // skipped, the PDF checks above have already run.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has printers installed";
    // print() fails and shows exactly one message, saying that no printer is installed.
    EXPECT_FALSE(ReportPrinter::print(*prepared, QStringLiteral("lista")));
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Nincs telepített nyomtató, a nyomtatás nem lehetséges.")});
}
