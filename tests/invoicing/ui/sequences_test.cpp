/*
 * Tests the invoice number sequences: the year change that writes a seed number for the forint and
 * the foreign-currency register, the starting serials set by hand, and the dialog that takes them.
 * They also cover the bulk deletion of all documents together with their exchange folders, and the
 * backup made before that deletion. SequencesTest adds three helpers: one reads a scalar as text,
 * one asks a throwaway new forint invoice for its number, and one sets the year row of the system
 * table. Everything else is checked straight against the database. The fixture's dialogs object
 * scripts the yes/no answers in its answers list and records in asked and shown what was put to
 * the user, so the command tests run without a person.
 */
#include "tests/invoicing/InvoiceFixture.h"
#include "core/backup/DataBackup.h"
#include "core/platform/WorkDir.h"
#include "invoicing/InvoiceRegister.h"
#include "invoicing/NumberSequences.h"
#include "invoicing/ui/SequenceCommands.h"
#include "invoicing/ui/TFsorszamok_beallitasa.h"
#include "ui_TFsorszamok_beallitasa.h"
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

namespace {

class SequencesTest : public InvoiceTest {
protected:
    static QString text(const QString& sql, const QVariantList& params = {})
    {
        return db::Database::instance().scalar(sql, params).toString();
    }
    // The number the forint register gives its next new invoice.
    static QString nextForintNumber()
    {
        // beginNew gives the new header the next number, and cancel drops it again, so asking
        // writes nothing and can be repeated in the same test.
        InvoiceRegister reg;
        reg.open();
        EXPECT_TRUE(reg.beginNew());
        const QString kod = reg.Table1->text(QStringLiteral("KOD"));
        reg.Table1->cancel();
        return kod;
    }
    static void setSystemYear(const QString& y)
    {
        auto& d = db::Database::instance();
        // A fresh fixture can have no row in the system table, and an UPDATE on an empty table
        // changes nothing, so the row is inserted first; the UPDATE then covers both cases.
        if (d.scalar(QStringLiteral("SELECT COUNT(*) FROM \"system\"")).toInt() == 0)
            d.exec(QStringLiteral("INSERT INTO \"system\" (AKTEV) VALUES (?)"), {y});
        d.exec(QStringLiteral("UPDATE \"system\" SET AKTEV = ?"), {y});
    }
};

TEST_F(SequencesTest, YearChangeSeedsBothSequencesAndTheNextInvoiceFollowsTheSeed)
{
    // The long codes get the suffix /BSZ or /DEV, and the site name is appended as a third part
    // only when it is not empty.
    const struct {
        const char* site;
        const char* bsz;
        const char* dev;
    } cases[] = {
        {"", "2027-00001/BSZ", "2027-00001/DEV"},
        {"T1", "2027-00001/BSZ/T1", "2027-00001/DEV/T1"},
    };
    for (const auto& c : cases) {
        // Both tables are emptied at the start of each case, so the 2027-00001 seed from the first
        // case does not count against the second.
        db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej"));
        db::Database::instance().exec(QStringLiteral("DELETE FROM mszkifej_deviza"));
        setSystemYear(QStringLiteral("2026"));
        // A closed header dated at the end of 2026 stands for the last invoice of the old year.
        addHeader(QStringLiteral("2026-00077"), QDate(2026, 12, 30), QStringLiteral("L"), QStringLiteral("V0001"));

        // The outcome carries ok(), an error text, and in value the year it moved to.
        const auto out = sequences::changeYear(QString::fromUtf8(c.site));
        ASSERT_TRUE(out.ok()) << out.error.toStdString();
        EXPECT_EQ(out.value, QStringLiteral("2027"));
        EXPECT_EQ(text(QStringLiteral("SELECT AKTEV FROM \"system\"")), QStringLiteral("2027"));
        EXPECT_EQ(text(QStringLiteral("SELECT kod_hosszu FROM mszkifej WHERE KOD = '2027-00001'")), QString::fromUtf8(c.bsz));
        EXPECT_EQ(text(QStringLiteral("SELECT kod_hosszu FROM mszkifej_deviza WHERE KOD = '2027-00001'")),
                  QString::fromUtf8(c.dev));
        // The seed holds only its numbers.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE KOD = '2027-00001' AND AVKOD IS NULL "
                                       "AND DATUM IS NULL")),
                  1);
    }
    // The settings year is moved to match, so the register numbers within 2027; the seed holds
    // 00001, so the next free number is 00002.
    settings().aktev = QStringLiteral("2027");
    EXPECT_EQ(nextForintNumber(), QStringLiteral("2027-00002"));
}

TEST_F(SequencesTest, MendedFault_YearChangeOfAnUnreadableYearOrAUsedSeedWritesNothing)
{
    // "20x6" cannot be read as a year; the error names the value, and no seed is written.
    setSystemYear(QStringLiteral("20x6"));
    auto out = sequences::changeYear({});
    EXPECT_FALSE(out.ok());
    EXPECT_TRUE(out.error.contains(QStringLiteral("20x6")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 0);

    setSystemYear(QStringLiteral("2026"));
    // An existing foreign-currency row already holds 2027-00001, so the change fails as a whole.
    // The year stays 2026, and no forint seed is left behind either.
    db::Database::instance().exec(QStringLiteral("INSERT INTO mszkifej_deviza (KOD) VALUES ('2027-00001')"));
    out = sequences::changeYear({});
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(text(QStringLiteral("SELECT AKTEV FROM \"system\"")), QStringLiteral("2026"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 0) << "nothing of the change is kept";
}

TEST_F(SequencesTest, StartingSerials)
{
    // Left at 00000: nothing written, the first invoice is 00001.
    auto out =
        sequences::writeStartingSerials(QStringLiteral("2026-00000"), QStringLiteral("2026-00000"), QStringLiteral("2026"));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej"))
                  + count(QStringLiteral("SELECT COUNT(*) FROM mszkifej_deviza")),
              0);
    EXPECT_EQ(nextForintNumber(), QStringLiteral("2026-00001"));

    // Only the forint side is set; its serial is stored as a header row, so the next invoice is
    // 00124, while the foreign-currency side at 00000 still writes nothing.
    out = sequences::writeStartingSerials(QStringLiteral("2026-00123"), QStringLiteral("2026-00000"), QStringLiteral("2026"));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE KOD = '2026-00123'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej_deviza")), 0);
    EXPECT_EQ(nextForintNumber(), QStringLiteral("2026-00124"));
}

TEST_F(SequencesTest, MendedFault_ABadStartingSerialIsRefusedAndNothingIsWritten)
{
    // Each value breaks the pattern in one way: wrong year, four digits, a letter, a slash instead
    // of the dash, empty, six digits, a trailing space.
    const char* bad[] = {"2025-00123", "2026-0012", "2026-00a23", "2026/00123", "", "2026-001234", "2026-00123 "};
    for (const char* b : bad) {
        const auto out =
            sequences::writeStartingSerials(QStringLiteral("2026-00005"), QString::fromUtf8(b), QStringLiteral("2026"));
        EXPECT_FALSE(out.ok()) << b;
        EXPECT_TRUE(out.error.contains(QStringLiteral("devizás számla kezdő sorszáma"))) << out.error.toStdString();
    }
    // The foreign-currency serial is checked before anything is written, so the valid forint 00005
    // is not stored either.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 0) << "the good forint serial is not written either";
}

TEST_F(SequencesTest, DeletingDocumentsKeepsMasterDataAndSettingsAndRemovesTheirExchangeFolders)
{
    addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 1), QStringLiteral("L"), QStringLiteral("V0001"));
    addItem(QStringLiteral("2026-00001"), QStringLiteral("C0001"), 1, 100, 27);
    db::Database::instance().exec(QStringLiteral("INSERT INTO mszkifej_deviza (KOD) VALUES ('2026-00003')"));
    db::Database::instance().exec(QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam) VALUES ('x')"));
    // Exchange folders are named by invoice number plus BSZ or DEV; "adoszamok" and the folder of
    // an unknown number must survive the deletion.
    QDir().mkpath(path(QStringLiteral("xml_most/2026-00001BSZ")));
    QDir().mkpath(path(QStringLiteral("xml_most/2026-00003DEV")));
    QDir().mkpath(path(QStringLiteral("xml_most/adoszamok")));
    QDir().mkpath(path(QStringLiteral("xml_most/2026-00009BSZ"))); // no such invoice: left alone
    setSystemYear(QStringLiteral("2026"));
    const qint64 customers = count(QStringLiteral("SELECT COUNT(*) FROM ugyfelek"));
    const QString year = text(QStringLiteral("SELECT AKTEV FROM \"system\""));

    // The list returned by the deletion drives which folders removeExchangeFolders deletes, so the
    // two steps must run in this order.
    const QStringList removed = sequences::deleteAllDocuments();
    sequences::removeExchangeFolders(removed);

    for (const char* t : {"mszkifej", "mktet", "mszkifej_deviza", "mktet_deviza", "nav_online_szamlak"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t)), 0) << t;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ugyfelek")), customers);
    // The two products of the fixture remain, just as the customers and the year do.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cikktorzs")), 2);
    EXPECT_EQ(text(QStringLiteral("SELECT AKTEV FROM \"system\"")), year);
    EXPECT_FALSE(QDir(path(QStringLiteral("xml_most/2026-00001BSZ"))).exists());
    EXPECT_FALSE(QDir(path(QStringLiteral("xml_most/2026-00003DEV"))).exists());
    EXPECT_TRUE(QDir(path(QStringLiteral("xml_most/adoszamok"))).exists());
    EXPECT_TRUE(QDir(path(QStringLiteral("xml_most/2026-00009BSZ"))).exists());
}

TEST_F(SequencesTest, MendedFault_AFailedDeletionChangesNothing)
{
    addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 1));
    db::Database::instance().exec(QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam) VALUES ('x')"));
    // The last of the five deletes fails: the earlier ones must not stay.
    db::Database::instance().exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON nav_online_szamlak BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_THROW(sequences::deleteAllDocuments(), db::DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 1);
}

TEST_F(SequencesTest, BackupBeforeDeletionHoldsTheDatabaseAndTheExchangeFolder)
{
    // The backup script is copied from the source tree into the working folder before makeBackup
    // runs.
    QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/scripts/mentes.sh"), path(QStringLiteral("mentes.sh")));
    addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 1));
    QDir().mkpath(path(QStringLiteral("xml_most/2026-00001BSZ")));
    QFile reply(path(QStringLiteral("xml_most/2026-00001BSZ/reply.xml")));
    ASSERT_TRUE(reply.open(QIODevice::WriteOnly));
    reply.write("<ok/>");
    reply.close();

    // The name is built from the fixture's clock, so it is the same on every run.
    const QString name = backup::backupName(clock.now());
    EXPECT_EQ(name, QStringLiteral("m260310_1030_fpsz41x"));
    const auto saved = backup::makeBackup(name, 60000);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    ASSERT_TRUE(QFileInfo(saved.archive).size() > 0);

    QDir out(path(QStringLiteral("kibontva")));
    ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
    // tar -xJf unpacks the xz archive into a fresh folder; exit code 0 means it was read whole.
    ASSERT_EQ(QProcess::execute(QStringLiteral("tar"), {QStringLiteral("-xJf"), saved.archive, QStringLiteral("-C"), out.path()}),
              0);
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("xml_most/2026-00001BSZ/reply.xml"))));
    const QString copy = out.filePath(QFileInfo(db::Database::instance().path()).fileName());
    ASSERT_TRUE(QFile::exists(copy));
    {
        // A separately named connection reads the copy without disturbing the program's own
        // connection. removeDatabase comes after the block, once the QSqlDatabase object is
        // destroyed, so Qt sees no connection still in use.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backupcheck"));
        c.setDatabaseName(copy);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM mszkifej WHERE KOD = '2026-00001'")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("backupcheck"));

    // A name with a path part and shell characters is refused before any archive is made.
    EXPECT_FALSE(backup::makeBackup(QStringLiteral("../x; rm -rf"), 1000).ok) << "only the program's own names";
}

TEST_F(SequencesTest, DeleteDocumentsCommandAsksOnceBacksUpThenTakesTheStartingSerials)
{
    QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/scripts/mentes.sh"), path(QStringLiteral("mentes.sh")));
    addHeader(QStringLiteral("2026-00001"), QDate(2026, 3, 1));

    // The user answers no to the one question: nothing is deleted, and the question mentions the
    // backup that would be made.
    dialogs.answers = {false};
    sequence_commands::deleteDocuments(nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 1) << "No changes nothing";
    EXPECT_TRUE(dialogs.asked.value(0).contains(QStringLiteral("adatmentést készít")));

    // In the serials dialog: a wrong serial first (refused, the dialog stays), then a good one.
    QStringList seen;
    // The event loop runs during the backup too: the serials dialog is waited for.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TFsorszamok_beallitasa*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll.stop();
        EXPECT_EQ(dlg->form()->Ed_bsz->text(), QStringLiteral("2026-00000"));
        dlg->form()->Ed_dev->setText(QStringLiteral("2026-12"));
        dlg->form()->button1->click();
        seen = dialogs.shown;
        EXPECT_TRUE(dlg->isVisible());
        dlg->form()->Ed_dev->setText(QStringLiteral("2026-00040"));
        dlg->form()->button1->click();
    });
    poll.start();
    // This time the answer is yes: backup, deletion, then the serials dialog scripted above.
    dialogs.answers = {true};
    sequence_commands::deleteDocuments(nullptr);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.at(0).contains(QStringLiteral("devizás számla kezdő sorszáma")));
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("A törlés befejeződött."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mszkifej_deviza WHERE KOD = '2026-00040'")), 1);
    // Exactly one backup archive lands in the mentes folder.
    EXPECT_EQ(QDir(path(QStringLiteral("mentes"))).entryList({QStringLiteral("backup-*.tar.xz")}).size(), 1);
}

// A serial not yet valid must not keep the user in the dialog: Escape and the close box
// leave without saving; "Kilépés" says once what is wrong and writes nothing invalid.
TEST_F(SequencesTest, MendedFault_StartingSerialsDialogCanAlwaysBeLeftWithoutSaving)
{
    // Both ways out are tried on a fresh dialog after the same refused "Kilépés".
    for (const char* way : {"Escape", "close box"}) {
        SCOPED_TRACE(way);
        dialogs.shown.clear();
        TFsorszamok_beallitasa dlg;
        dlg.show();
        // The focus sits in the foreign-currency field, so the Escape key below is sent where the
        // user's cursor would be.
        dlg.form()->Ed_dev->setFocus();
        dlg.form()->Ed_dev->setText(QStringLiteral("2026-12"));
        dlg.form()->button1->click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("devizás számla kezdő sorszáma")));
        EXPECT_TRUE(dlg.isVisible()) << "Kilépés with a bad serial keeps the dialog";
        if (QByteArray(way) == "Escape")
            QTest::keyClick(dlg.form()->Ed_dev, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dialogs.shown.size(), 1) << "leaving brings no second message";
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM mszkifej")) + count(QStringLiteral("SELECT COUNT(*) FROM mszkifej_deviza")), 0)
        << "nothing is written";
}

} // namespace
