/*
 * These tests drive the program's windows through child widgets found by object name: the main
 * menu's settings dialog and exit item, the busy window, the change log, and Qt's Hungarian
 * catalogue. A modal dialog is answered by a zero-delay timer queued before the call that opens
 * it, so the lambda runs inside that dialog's event loop. Saved values are checked in the system
 * table through systemText, and messages through dialogs.shown. TearDown resets the shared
 * settings before the database fixture goes, so one test's settings do not reach the next.
 */
#include "TestEnv.h"
#include "core/ui/Application.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/ui/Tabout_kv.h"
#include "core/ui/Tdolgozom.h"
#include "core/ui/Tfnaplo.h"
#include "app/Tfomenu.h"
#include "core/ui/Tregisztracio2.h"
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

using db::Database;

namespace {

class WindowsTest : public DbTest {
protected:
    void TearDown() override
    {
        // settings() returns a shared object, so it is reset before the database fixture tears
        // down.
        settings() = AppSettings{};
        DbTest::TearDown();
    }
    QString systemText(const char* column)
    {
        // The column name is spliced into the SQL between double quotes, so only the fixed
        // identifiers used here should pass. The value comes back as text, so a checked box reads
        // as "1".
        return Database::instance().scalar(QStringLiteral("SELECT \"%1\" FROM system").arg(QLatin1String(column))).toString();
    }
};

TEST_F(WindowsTest, SettingsDialogSavesTheRowThenTheProgramAsksForARestartAndCloses)
{
    Tfomenu w;
    w.FormCreate();
    w.show();
    // A zero-delay timer fires only once an event loop runs. BitBtn2Click opens the dialog
    // modally, so the lambda finds it as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<Tregisztracio2*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
        name->setText(QStringLiteral("Új Név Kft"));
        // setText does not emit textEdited, so the signal is sent by hand to make the dialog treat
        // the change as a user's edit.
        emit name->textEdited(name->text());
        dialog->findChild<QCheckBox*>(QStringLiteral("DBCheckBox2"))->setChecked(true);
        dialog->findChild<QLineEdit*>(QStringLiteral("DBEdit24"))->setText(QStringLiteral("40"));
        dialog->findChild<QPushButton*>(QStringLiteral("button2"))->click();
    });
    // This returns only after the lambda has pressed button2 and the dialog has closed.
    w.BitBtn2Click();
    EXPECT_EQ(systemText("TULAJDONOS"), QStringLiteral("Új Név Kft"));
    EXPECT_EQ(systemText("kisadozo"), QStringLiteral("1"));
    EXPECT_EQ(systemText("BDENEV"), QStringLiteral("40"));
    EXPECT_EQ(dialogs.shown.last(),
              QStringLiteral("Az esetleges változtatások érvényesítéséhez a programot ujra kell indítani."));
    EXPECT_FALSE(w.isVisible()) << "the main window closes";
    // The row holds the new name, but settings keep the value read at start until the program is
    // restarted.
    EXPECT_EQ(settings().tulajdonos, QStringLiteral("Demó KFT ")) << "the new values count from the next start";
}

TEST_F(WindowsTest, SettingsDialogKeepsAStoredCopyCountItDoesNotShowLimitsFor)
{
    Tfomenu w;
    w.FormCreate();
    // A copy count written straight into the row; saving the dialog untouched must write back 150
    // as stored.
    db::Database::instance().exec(QStringLiteral("UPDATE system SET PELDANYSZ = 150"));
    {
        Tregisztracio2 dialog;
        dialog.findChild<QPushButton*>(QStringLiteral("button2"))->click();
    }
    EXPECT_EQ(systemText("PELDANYSZ"), QStringLiteral("150"));
}

TEST_F(WindowsTest, SettingsDialogClosedWithoutRendbenWritesNothing)
{
    Tfomenu w;
    w.FormCreate();
    {
        Tregisztracio2 dialog;
        // Only button2 is offered, and it is the one that saves.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("button1"))->isVisibleTo(&dialog));
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Kötelezően kitöltendő"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Logó beállitások"));
        EXPECT_EQ(tabs->tabText(2), QStringLiteral("Kiegészítő adatok"));
        // The field shows the fixture's stored address, so the dialog loads the row when it is
        // built.
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("DBEdit6"))->text(), QStringLiteral("seholsincs utca -3"));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
        name->setText(QStringLiteral("Elvetett"));
        emit name->textEdited(name->text());
        dialog.close();
    }
    EXPECT_EQ(systemText("TULAJDONOS"), QStringLiteral("Demó KFT "));
}

TEST_F(WindowsTest, BusyWindowWithNoRecordsShowsAnEmptyRangeAndHides)
{
    Tdolgozom busy;
    EXPECT_EQ(busy.windowTitle(), QStringLiteral("Dolgozom"));
    EXPECT_EQ(busy.hol_tartok()->value(), 50);
    // With zero records, minimum and maximum are equal, so the bar shows an empty range.
    busy.begin(0);
    EXPECT_TRUE(busy.isVisible());
    EXPECT_EQ(busy.hol_tartok()->minimum(), busy.hol_tartok()->maximum());
    busy.finish();
    EXPECT_FALSE(busy.isVisible());
    // For 3 records the range is 1 to 3, and step sets the label to the given text.
    busy.begin(3);
    busy.step(2, QStringLiteral("00002"));
    EXPECT_EQ(busy.hol_tartok()->minimum(), 1);
    EXPECT_EQ(busy.hol_tartok()->maximum(), 3);
    EXPECT_EQ(busy.mitcsinalok()->text(), QStringLiteral("00002"));
    busy.finish();
}

TEST_F(WindowsTest, ChangeLogRunsFromTheNewestVersionToTheOldestAndEditsAreNotKept)
{
    QString stored;
    {
        Tfnaplo naplo;
        EXPECT_EQ(naplo.windowTitle(), QStringLiteral("Program módosítások időrendi sorrendben"));
        // The text is kept before it is overwritten, so a fresh window can show that edits are not
        // saved.
        stored = naplo.Memo1()->toPlainText();
        naplo.Memo1()->setPlainText(QStringLiteral("átírva"));
    }
    const QStringList lines = stored.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("V 5.0.0 Online (2020.04.30)"));
    QStringList headings;
    // Every non-empty line must be either a version heading starting with "V " or an item starting
    // with "- ".
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("V "))) {
            headings << lines[i];
        } else if (!lines[i].isEmpty()) {
            EXPECT_TRUE(lines[i].startsWith(QLatin1String("- "))) << lines[i].toStdString();
        }
    }
    EXPECT_EQ(headings.last(), QStringLiteral("V 4.1.0 ( 2016.09.24)"));
    Tfnaplo again;
    EXPECT_EQ(again.Memo1()->toPlainText(), stored);
}

TEST_F(WindowsTest, KilepesMenuShowsTheAboutBoxThenCloses)
{
    Tfomenu w;
    w.FormCreate();
    w.show();
    QString title;
    // title is captured by reference, which is safe because the lambda runs inside
    // MenuItem23Click's modal loop.
    QTimer::singleShot(0, [&title] {
        auto* about = qobject_cast<Tabout_kv*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        about->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    w.MenuItem23Click();
    EXPECT_EQ(title, QStringLiteral("Impresszum"));
    EXPECT_FALSE(w.isVisible());
}

} // namespace

// Qt's own texts: the edits' context menus, the standard buttons, the print preview.
TEST(QtTranslation, QtsOwnTextsAreHungarian)
{
    // Without the catalogue, every translate call below would return the English source, so the
    // test stops here.
    ASSERT_TRUE(Application::installQtTranslation(QCoreApplication::instance()))
        << "qtbase_hu.qm missing: tools/install-deps.sh installs qt6-translations-l10n";
    const struct {
        const char* context;
        const char* text;
    } texts[] = {
        {"QLineEdit", "&Undo"},
        {"QLineEdit", "&Paste"},
        {"QWidgetTextControl", "&Copy"},
        {"QPlatformTheme", "Cancel"},
        {"QPrintPreviewDialog", "Print"},
        {"QPrintPreviewDialog", "Zoom in"},
    };
    for (const auto& t : texts) {
        const QString hu = QCoreApplication::translate(t.context, t.text);
        // This checks only that a translation exists, not its wording.
        EXPECT_NE(hu, QString::fromLatin1(t.text)) << t.context << " " << t.text;
    }
}
