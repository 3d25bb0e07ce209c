/*
 * Drives the invoice register window through its print and preview commands on an invoice stored
 * by addEightLines. In the first two tests the window's printRunner and previewRunner are swapped
 * for lambdas, so nothing reaches a printer or opens a window. The PrintTest fixture supplies the
 * database and settings, and dialogs.shown lists the message boxes raised, which the tests read to
 * check which boxes appeared. A preview must leave POTL_FT and LEZARVA alone, while a print raises
 * the count and closes the invoice. The last two tests open the real preview window, one to check
 * that it fits the screen and one to save PDFs and a screenshot.
 */
#include "tests/invoicing/PrintFixture.h"
#include "LayoutChecks.h"
#include "core/ui/ReportPreview.h"
#include "invoicing/ui/Teladasok.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>

TEST_F(PrintTest, RegisterButtonsAndKeysPrintAndPreview)
{
    // A 2020 invoice date keeps the print rules from refusing the open invoice, unlike the 2026
    // date in the next test.
    addEightLines(QDate(2020, 3, 2));
    Teladasok w;
    int printed = 0;
    QStringList previewed;
    // A print counts only when this returns true, and it returns true only for a one-page report,
    // so the eight lines must fit one page for POTL_FT to reach 1 below.
    w.printRunner = [&](const report::PreparedReport& r) {
        ++printed;
        return r.pageCount() == 1;
    };
    // Joins the first page's texts into one string so the check below can look for the preview
    // title printed on the page.
    w.previewRunner = [&](std::shared_ptr<const report::PreparedReport> r) { previewed << r->pageTexts(0).join(u' '); };
    // Looks an action up by its exact label among the window's shortcut actions and gives null
    // when none matches.
    auto action = [&](const char* text) {
        for (QAction* a : w.shortcutActions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(action("Számla előlnézete"), nullptr);
    EXPECT_EQ(action("Számla előlnézete")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    EXPECT_EQ(action("Számla nyomtatása")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // Previewing before printing lets the POTL_FT check show that a preview counts nothing.
    action("Számla előlnézete")->trigger();
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_TRUE(previewed[0].contains(QStringLiteral("Nyomtatási kép")));
    EXPECT_EQ(w.Table1()->number(QStringLiteral("POTL_FT")), 0);
    action("Számla nyomtatása")->trigger();
    EXPECT_EQ(printed, 1);
    // The window's own row shows the raised count and the closed flag straight after the print,
    // without reopening the register.
    EXPECT_EQ(w.Table1()->number(QStringLiteral("POTL_FT")), 1);
    EXPECT_EQ(w.Table1()->text(QStringLiteral("LEZARVA")), QStringLiteral("L"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
}

// A print the rules refuse and a preview that fails reach the user from the register, one box each.
TEST_F(PrintTest, RegisterShowsOneBoxWhenThePrintIsRefusedOrThePreviewFails)
{
    // With a 2026 date the open, unreported invoice must be reported first, so the print stops
    // before the runner; printed staying 0 proves it was never called, since this runner counts
    // every call.
    addEightLines(QDate(2026, 3, 2));
    Teladasok w;
    int printed = 0;
    w.printRunner = [&](const report::PreparedReport&) { return ++printed > 0; };
    // A preview reaching the runner fails the test, because the preview below must stop at the
    // database error.
    w.previewRunner = [](std::shared_ptr<const report::PreparedReport>) { ADD_FAILURE() << "no preview after an error"; };
    w.BitBtn3Click();
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("A számlát be kell küldeni az adóhatóságnak. "
                                         "Előbb le kell zárni és be kell küldeni.")});
    EXPECT_EQ(printed, 0);

    dialogs.shown.clear();
    // A preview writes a row into ptabla, so this trigger makes it fail with the given message,
    // which must appear inside the single box.
    db::Database::instance().exec(
        QStringLiteral("CREATE TRIGGER no_rows BEFORE INSERT ON ptabla BEGIN SELECT RAISE(ABORT, 'tele a lemez'); END"));
    w.BitBtn6Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("tele a lemez"))) << dialogs.shown[0].toStdString();
}

TEST_F(PrintTest, MendedFault_PreviewOpenedTallerThanTheScreenNowFitsWithItsToolbarAndPage)
{
    const Invoice inv = addEightLines(QDate(2020, 3, 2));
    Teladasok w;
    w.show();
    ASSERT_TRUE(w.Table1()->locate(QStringLiteral("KOD"), inv.kod));
    w.BitBtn6Click();
    ReportPreview* preview = nullptr;
    // If several previews were visible, the last one in the list wins.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(top); p && p->isVisible())
            preview = p;
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    // availableGeometry leaves out panels such as taskbars and frameGeometry includes the title
    // bar, so the whole framed window must lie on the usable part of the screen.
    const QRect room = preview->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(preview->frameGeometry()))
        << "the window " << preview->frameGeometry().width() << " x " << preview->frameGeometry().height() << " on a screen of "
        << room.width() << " x " << room.height();
    EXPECT_EQ(cutOnScreen(preview), QStringList());
    // Every command of the toolbar is a button in sight, none pushed into its overflow menu.
    auto* bar = preview->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        // Each command's button must be both visible and wholly inside the preview's rectangle,
        // which a command moved to the overflow menu would not satisfy.
        QWidget* button = bar->widgetForAction(a);
        ASSERT_NE(button, nullptr) << a->text().toStdString();
        EXPECT_TRUE(button->isVisible()) << a->text().toStdString();
        EXPECT_TRUE(preview->rect().contains(QRect(button->mapTo(preview, QPoint(0, 0)), button->size())))
            << a->text().toStdString();
    }
    // The page gets most of the window.
    auto* scroll = preview->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Integer arithmetic: for an 800-pixel-high window the viewport must be taller than 600
    // pixels, and the same rule holds for the width.
    EXPECT_GT(scroll->viewport()->height(), preview->height() * 3 / 4);
    EXPECT_GT(scroll->viewport()->width(), preview->width() * 3 / 4);
    preview->close();
}

// The printed invoice and its preview window, for review. Runs only when
// VARNOLT_SCREENSHOT_DIR names a folder (under Xvfb: QT_QPA_PLATFORM=xcb).
TEST_F(PrintTest, Screenshots)
{
    const QString out = qEnvironmentVariable("VARNOLT_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "VARNOLT_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    // Every optional block is switched on so the sample page shows both optional texts and the
    // logo, sized 30 by 20 through bdenev and bdeutvonal.
    settings().kellkeses = true;
    settings().k_szoveg = QStringLiteral("Késedelmes fizetés esetén a Ptk. szerinti késedelmi kamatot számítjuk fel.");
    settings().kellszoveg = true;
    settings().sz_szoveg = QStringLiteral("Köszönjük, hogy nálunk vásárolt!");
    settings().kelllogo = true;
    settings().bdenev = QStringLiteral("30");
    settings().bdeutvonal = QStringLiteral("20");
    // The logo is drawn here and saved as logo.jpg under the fixture's path, where the print picks
    // it up.
    QImage logo(300, 200, QImage::Format_RGB32);
    logo.fill(QColor(0x1f, 0x4e, 0x79));
    {
        QPainter p(&logo);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 60, QFont::Bold));
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("V&F"));
    }
    logo.save(path(QStringLiteral("logo.jpg")), "JPG");
    const Invoice inv = addEightLines(QDate(2020, 3, 2), QStringLiteral("Szállítás a telephelyre, 2020.03.02-án."));
    Invoice many;
    many.kod = QStringLiteral("2026-00002");
    many.datum = inv.datum;
    many.avkod = inv.avkod;
    // Sixty lines with quantities 1 to 60 and unit prices 101 to 160 give a multi-page sample; i %
    // 7 is zero for 7, 14, …, 56, so those eight lines use 5 % and the rest use 27 %.
    for (int i = 1; i <= 60; ++i)
        many.lines << Line{
            QStringLiteral("Alkatrész %1").arg(i, 2, 10, QLatin1Char('0')), double(i), 100.0 + i, i % 7 ? 27.0 : 5.0};
    add(many);
    for (const QString& kod : {inv.kod, many.kod}) {
        openOn(kod);
        // Both invoices are rendered from the preview, which leaves their print counts untouched.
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
    // The wait gives the window time to lay out and paint before grab captures it.
    QTest::qWait(300);
    preview->grab().save(out + QStringLiteral("/ReportPreview_szamla.png"));
    preview->close();
}
