// The two export windows as a user drives them: months, wrong dates, kinds, the declarant
// fields, and the files and messages that come out.
#include "tests/reporting/ExportFixture.h"
#include "reporting/DeclarantRows.h"
#include "reporting/ui/DeclarantPanel.h"
#include "reporting/ui/Tfnav_ptgszlah_export.h"
#include "reporting/ui/Tnav_export.h"
#include "ui_Tfnav_ptgszlah_export.h"
#include "ui_Tnav_export.h"
#include "core/platform/WorkDir.h"
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

namespace {
// setCurrentIndex() does not emit activated(), which Qt sends only for user choices, so it is
// emitted by hand. processEvents() lets any queued handlers run before the test reads the dates.
void chooseMonth(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
    QCoreApplication::processEvents();
}
// Types as a keyboard does, accented letters too (each key event carries its text).
void type(QLineEdit* e, const QString& text)
{
    // Clears the field, then sends a press and release for each character with Key_unknown and the
    // character as text. QLineEdit inserts the text, so accented letters arrive, and length limits
    // apply as for a user: "6001234567" becomes "6001" below.
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(e, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(e, &release);
    }
}
} // namespace

// Adds to ExportTest a check shared by both windows' month combo boxes.
class ExportWindowsTest : public ExportTest {
protected:
    // Text typed into the month box and Enter: one warning, and the list gains no entry.
    void expectOneWarningForATypedNonMonth(QComboBox* box)
    {
        dialogs.shown.clear();
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        // "xyz" is no month, so Return must give exactly one warning. count() stays 13: the twelve
        // months plus the empty entry at index 12.
        QTest::keyClicks(box->lineEdit(), QStringLiteral("xyz"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(u'|').toStdString();
        EXPECT_EQ(box->count(), 13);
    }
};

// The defaults come from the settings year 2026. Month index 1 sets February's first and last day
// (28 in 2026). The empty entry keeps the period but warns, and each invalid date is refused with
// one message and no file written.
TEST_F(ExportWindowsTest, AuditWindowRefusesWrongDatesAndWritesTheChosenKind)
{
    Tnav_export w;
    auto* ui = w.form();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Adóhatósági ellenőrzési adatszolgátatás "));
    EXPECT_EQ(ui->edk_datum->text(), QStringLiteral("2026.01.01"));
    EXPECT_EQ(ui->edv_datum->text(), QStringLiteral("2026.12.31"));
    EXPECT_EQ(ui->Ed_xml_helye->text(), QStringLiteral("nav_export_BSZ.xml"));

    chooseMonth(ui->honapok, 1);
    EXPECT_EQ(ui->edk_datum->text(), QStringLiteral("2026.02.01"));
    EXPECT_EQ(ui->edv_datum->text(), QStringLiteral("2026.02.28"));
    chooseMonth(ui->honapok, 12); // the empty entry
    EXPECT_EQ(ui->edv_datum->text(), QStringLiteral("2026.02.28")) << "the period stays";
    EXPECT_FALSE(dialogs.shown.isEmpty());
    expectOneWarningForATypedNonMonth(ui->honapok);
    EXPECT_EQ(ui->edv_datum->text(), QStringLiteral("2026.02.28"));

    // The four inputs are not a date, a day February lacks, a month 13, and accented letters. Each
    // must give exactly one message starting with the invalid-date text.
    for (const char* wrong : {"abc", "2026.02.30", "2026.13.01", "árvíztűrő tükörfúrógép"}) {
        dialogs.shown.clear();
        type(ui->edk_datum, QString::fromUtf8(wrong));
        w.Btn_datumClick();
        ASSERT_EQ(dialogs.shown.size(), 1) << wrong;
        EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A dátum nem érvényes"))) << wrong;
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nav_export/nav_export_BSZ.xml"))));

    chooseMonth(ui->honapok, 2);
    dialogs.shown.clear();
    w.Btn_datumClick();
    const QString file = path(QStringLiteral("nav_export/nav_export_BSZ.xml"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0], QStringLiteral("Az export file elkészült.\n") + QDir::toNativeSeparators(file));
    EXPECT_FALSE(elements(read(file)).isEmpty());
    EXPECT_EQ(ui->ProgressBar1->value(), 0) << "the bar is set back after the run";

    // The file name changes only in c_szamlatipusExit(), so it is called after the index is set,
    // as leaving the field would.
    ui->c_szamlatipus->setCurrentIndex(1);
    w.c_szamlatipusExit();
    EXPECT_EQ(ui->Ed_xml_helye->text(), QStringLiteral("nav_export_DEV.xml"));
    dialogs.shown.clear();
    type(ui->edk_sorszam, QStringLiteral("2026-00002"));
    type(ui->edv_sorszam, QStringLiteral("2026-00009"));
    w.Btn_sorszamClick();
    const QStringList els = elements(read(path(QStringLiteral("nav_export/nav_export_DEV.xml"))));
    // Filtering on the count element leaves one entry, and it must read 1.
    EXPECT_EQ(els.filter(QStringLiteral("szamlak/export_szla_db=")), QStringList{QStringLiteral("szamlak/export_szla_db=1")})
        << "only the foreign-currency storno; the seed 2026-00003 is not an invoice";

    dialogs.shown.clear();
    type(ui->edk_sorszam, QStringLiteral("2030-00001"));
    type(ui->edv_sorszam, QStringLiteral("2030-00002"));
    w.Btn_sorszamClick();
    // A serial range with no invoices gives one message and no export.
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Nincs egyetlen számla sem ami megfelene a paramétereknek")});

    // A typed kind no table belongs to keeps the tables, names its own file.
    ui->c_szamlatipus->setEditText(QStringLiteral("/XYZ valami"));
    // The letters between "/" and the space become the kind in the file name: "/XYZ valami" gives
    // "nav_export_XYZ.xml".
    w.c_szamlatipusExit();
    EXPECT_EQ(ui->Ed_xml_helye->text(), QStringLiteral("nav_export_XYZ.xml"));
}

// startup::ptgszlahWorkTables() is called before the window is built. The first declarant field
// shows its stored text unchanged, with its leading and trailing spaces, "&" and angle brackets.
TEST_F(ExportWindowsTest, PtgszlahWindowKeepsWhatWasTypedAndWritesTheMonth)
{
    startup::ptgszlahWorkTables();
    Tfnav_ptgszlah_export w;
    auto* ui = w.form();
    EXPECT_EQ(ui->fizmod->currentText(), QStringLiteral("Készpénz"));
    EXPECT_EQ(ui->Ed_xls_helye->text(), QStringLiteral("ptgszlah.xml"));
    EXPECT_EQ(ui->ed_export_helye->text(), QStringLiteral("nav_export/"));
    EXPECT_EQ(w.panel(0)->edit(QStringLiteral("TULAJDONOS"))->text(), QStringLiteral(" Varga & Fia <Bt.> "));

    // Index 12 is the empty entry, so the period stays at the year's start.
    chooseMonth(ui->honapok, 12);
    EXPECT_EQ(ui->edk_datum->text(), QStringLiteral("2026.01.01")) << "the empty entry changes nothing";
    expectOneWarningForATypedNonMonth(ui->honapok);
    chooseMonth(ui->honapok, 2);
    EXPECT_EQ(ui->edk_datum->text(), QStringLiteral("2026.03.01"));
    EXPECT_EQ(ui->edv_datum->text(), QStringLiteral("2026.03.31"));
    // March's period also puts its year and month, 202603, into the file name.
    EXPECT_EQ(ui->Ed_xls_helye->text(), QStringLiteral("ptgszlah202603.xml"));

    // Typed into the empty mailing-address table: a row of its own appears.
    QLineEdit* ugyintezo = w.panel(1)->edit(QStringLiteral("UGYINTEZO"));
    type(ugyintezo, QStringLiteral("Kiss Ágnes & Tsa"));
    type(w.panel(1)->edit(QStringLiteral("irszam")), QStringLiteral("6001234567"));
    // The postcode field keeps only its first four characters.
    EXPECT_EQ(w.panel(1)->edit(QStringLiteral("irszam"))->text(), QStringLiteral("6001")) << "four characters";
    type(w.panel(2)->edit(QStringLiteral("TULAJDONOS")), QStringLiteral("Pénztár \"A\""));

    dialogs.shown.clear();
    type(ui->edv_datum, QStringLiteral("2026.02.31"));
    w.Btn_datumClick();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A dátum nem érvényes")));
    type(ui->edv_datum, QStringLiteral("2026.03.31"));

    dialogs.shown.clear();
    w.Btn_datumClick();
    const QString file = path(QStringLiteral("nav_export/ptgszlah202603.xml"));
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.shown[0], QStringLiteral("Az PTGSZAH export file elkészült.\n") + QDir::toNativeSeparators(file));
    const QStringList els = elements(read(file));
    // The typed "&" and quotes come back intact in the written fields, so the export escaped them
    // in the XML.
    EXPECT_TRUE(els.contains(QStringLiteral("nyomtatvanyok/nyomtatvany/mezok/mezo[0A0001C027A]=Kiss Ágnes & Tsa")));
    EXPECT_TRUE(els.contains(QStringLiteral("nyomtatvanyok/nyomtatvany/mezok/mezo[0B0001B005A]=Pénztár \"A\"")));
    // The "C0001AA]=" fields count the invoices written. With cash chosen in fizmod there are two,
    // one of each kind.
    EXPECT_EQ(els.filter(QStringLiteral("C0001AA]=")).size(), 2) << "cash only: one invoice of each kind";

    // button1Click() stores the declarant rows. A fresh DeclarantRows for "system_ptgszla" loads
    // and reads back the typed contact name.
    w.button1Click();
    DeclarantRows kept(QStringLiteral("system_ptgszla"));
    kept.load();
    EXPECT_EQ(kept.value(QStringLiteral("ugyintezo")).toString(), QStringLiteral("Kiss Ágnes & Tsa"));
}

// With no year in the settings both windows open with empty dates; exporting then is
// refused with one message and writes nothing, until a date is typed.
TEST_F(ExportWindowsTest, EmptyDatesFromASettingsYearThatIsNoYearAreRefused)
{
    // "20x6" is no year, so both windows open with empty dates. Each Btn_datumClick() then gives
    // exactly one invalid-date message and writes no file.
    startup::ptgszlahWorkTables();
    settings().aktev = QStringLiteral("20x6");
    Tnav_export audit;
    Tfnav_ptgszlah_export ptg;
    EXPECT_TRUE(audit.form()->edk_datum->text().isEmpty());
    EXPECT_TRUE(ptg.form()->edv_datum->text().isEmpty());
    dialogs.shown.clear();
    audit.Btn_datumClick();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A dátum nem érvényes, éééé.hh.nn")))
        << dialogs.shown[0].toStdString();
    dialogs.shown.clear();
    ptg.Btn_datumClick();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("A dátum nem érvényes, éééé.hh.nn")))
        << dialogs.shown[0].toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nav_export/nav_export_BSZ.xml"))));
}

TEST_F(ExportWindowsTest, PtgszlahNavigatorAddsAndListsCashPlaces)
{
    startup::ptgszlahWorkTables();
    Tfnav_ptgszlah_export w;
    DeclarantPanel* p = w.panel(2);
    type(p->edit(QStringLiteral("TULAJDONOS")), QStringLiteral("Első pénztár"));
    // The navigator buttons are found by objectName, so renaming Nav_insert or Nav_first breaks
    // this lookup. Insert adds a second row, and the next typed text goes into it.
    w.form()->Panel_penzatv->findChild<QToolButton*>(QStringLiteral("Nav_insert"))->click();
    type(p->edit(QStringLiteral("TULAJDONOS")), QStringLiteral("Második pénztár"));
    w.form()->Panel_penzatv->findChild<QToolButton*>(QStringLiteral("Nav_first"))->click();
    EXPECT_EQ(p->edit(QStringLiteral("TULAJDONOS"))->text(), QStringLiteral("Első pénztár"));
    // The panel's list shows one item per row. Selecting row 1 loads that row back into the edit.
    auto* list = w.form()->Panel_penzatv->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Második pénztár"));
    list->setCurrentRow(1);
    EXPECT_EQ(p->edit(QStringLiteral("TULAJDONOS"))->text(), QStringLiteral("Második pénztár"));
}

TEST_F(ExportWindowsTest, Screenshots)
{
    // Runs only when the variable is set, and creates the folder if needed. Each window lives in
    // its own block, so it is destroyed before the next is built, and the 300 ms waits let it
    // paint before grab().
    const QString out = qEnvironmentVariable("VARNOLT_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "VARNOLT_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    startup::ptgszlahWorkTables();
    {
        Tnav_export w;
        w.show();
        chooseMonth(w.form()->honapok, 2);
        QTest::qWait(300);
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/Tnav_export.png")));
    }
    {
        Tfnav_ptgszlah_export w;
        w.show();
        chooseMonth(w.form()->honapok, 2);
        type(w.panel(1)->edit(QStringLiteral("UGYINTEZO")), QStringLiteral("Kiss Ágnes"));
        type(w.panel(2)->edit(QStringLiteral("TULAJDONOS")), QStringLiteral("Bolt & Pénztár"));
        QTest::qWait(300);
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/Tfnav_ptgszlah_export.png")));
    }
}
