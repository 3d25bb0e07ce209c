/*
 * Tests the program's start, both by running the main window's creation handler in a temporary
 * working directory (StartTest) and by running the whole start sequence (ProgramStartTest):
 * database creation and upgrade, defaults, labels, menus, scheduler flags, warnings and refused
 * starts. Every StartTest gets empty settings, an empty folder, recording dialogs and a fixed
 * clock from SetUp, and start() must run before the window or the database is used. Tests that
 * start twice reset the window and close the shared Database instance in between, so the second
 * start opens the file anew. The restore tests run this same test binary again as a child process,
 * filtered to RestoreChild, and kill it at chosen moments. The next start in the parent must then
 * find either the old or the restored data whole, and say which.
 */
#include <QTimer>
#include "TestEnv.h"
#include "core/settings/AppStartup.h"
#include "core/settings/Settings.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/backup/DataBackup.h"
#include "core/ui/Tfvisszatoltes.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/WorkDir.h"
#include "app/Startup.h"
#include "app/Tfomenu.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/RegisterWindows.h"
#include <QTest>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <sys/stat.h>

using db::Database;

namespace {

// A working directory without a database: the main window's creation handler starts there.
class StartTest : public ::testing::Test {
protected:
    // Installs the recording dialogs and the fixed clock before anything starts, so messages are
    // collected in dialogs.shown instead of blocking on a box, and the year of a new database row
    // comes from the clock.
    void SetUp() override
    {
        settings() = AppSettings{};
        // An invalid temporary directory would leave every path() below pointing nowhere, so the
        // test stops here instead.
        ASSERT_TRUE(dir.isValid());
        platform::setWorkDir(dir.path());
        platform::setDialogs(&dialogs);
        platform::setClock(&clock);
    }
    // The window is destroyed while the database is still open, and only then is the connection
    // closed and the hooks removed. The settings are reset again so values written during the test
    // do not reach the next one.
    void TearDown() override
    {
        window.reset();
        Database::instance().close();
        platform::setDialogs(nullptr);
        platform::setClock(nullptr);
        settings() = AppSettings{};
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Creates an empty file, which is enough for the presence checks such as online.conf.
    void touch(const QString& name)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Replaces any earlier window, then runs the creation handler. That handler opens the working
    // database, creating it if absent, and fills the settings and labels, so it may throw
    // db::DbError.
    Tfomenu& start()
    {
        window = std::make_unique<Tfomenu>();
        window->FormCreate();
        return *window;
    }
    // A database file made before this start, with its settings row.
    void existingDatabase(const QVariantList& systemRow)
    {
        // Opening the working database makes the file with its schema. The four values go, in
        // order, into the year, the owner and the two columns that the logo tests use as logo
        // width and height. Closing makes the following start() treat the file as an existing
        // database.
        db::Schema::openWorkingDatabase(dir.path());
        Database::instance().exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS, BDENEV, BDEUTVONAL) "
                                                 "VALUES (?, ?, ?, ?)"),
                                  systemRow);
        Database::instance().close();
    }
    // First column of the first row of the query, read through the shared connection that start()
    // left open.
    QVariant scalar(const QString& sql) { return Database::instance().scalar(sql); }

    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 30, 0))};
    std::unique_ptr<Tfomenu> window;
};

TEST_F(StartTest, FirstStartCreatesDatabaseDemonstrationRowAndIssuerLine)
{
    // No database file exists yet, so this start creates it, inserts the one demonstration row and
    // copies its values and the built-in defaults into the settings.
    Tfomenu& w = start();
    EXPECT_TRUE(QFile::exists(path(db::Schema::fileName())));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM system")).toInt(), 1);
    // The year comes from the fixed clock installed in SetUp.
    EXPECT_EQ(scalar(QStringLiteral("SELECT AKTEV FROM system")).toString(), QStringLiteral("2026"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SZ_SZOVEG FROM system")).toString(),
              QStringLiteral("Köszönjük hogy nálunk vásárolt."));
    EXPECT_EQ(w.labtulajdonos()->text(), QStringLiteral("Demó KFT  9999 9999 Üveghegy seholsincs utca -3"));
    EXPECT_EQ(w.Lfotelephely()->text(), QStringLiteral("Telephely azonosító: "));
    EXPECT_EQ(w.Lonline_tesztuzem()->text(), QStringLiteral("Online számla üzemmód:  TESZT"));
    EXPECT_TRUE(w.p_nyomtato()->text().startsWith(QLatin1String("0 ")));
    // 111 is the panel height for a 20 x 20 logo, the empty-size case of the logo test below.
    EXPECT_EQ(w.Pnl_ugyfellogo()->height(), 111);

    const AppSettings& s = settings();
    EXPECT_EQ(s.aktev, QStringLiteral("2026"));
    EXPECT_EQ(s.aktho, QStringLiteral("AM"));
    EXPECT_EQ(s.peldanysz, 2);
    EXPECT_TRUE(s.kellsound);
    EXPECT_FALSE(s.kelllogo);
    EXPECT_EQ(s.bdenev, QStringLiteral("20"));
    EXPECT_TRUE(s.teszt_uzemmod);
    EXPECT_EQ(s.kereses_opciok, 3);
    EXPECT_EQ(s.nav_szoftver_verzio, QStringLiteral("5.0.0"));
    // The identity stays empty because no szoftver.ini is written here; the deployment-file test
    // fills it.
    EXPECT_TRUE(s.nav_szoftver_azonosito.isEmpty()) << "no identity is built in";
    // The defaults live in the settings only.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT AKTHO FROM system")).toString().isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();

    // The data module's probe finds the product table.
    EXPECT_NO_THROW(Tadat{});
}

TEST_F(StartTest, ExistingRowWithEmptyYearGets2020AndKeepsItsData)
{
    // An empty year in an existing row is filled with 2020, not with the clock's year. The owner
    // shows that the row itself is kept: there is still only one row.
    existingDatabase({QString(), QStringLiteral("Kovács és Társa Bt"), QString(), QString()});
    start();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM system")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT AKTEV FROM system")).toString(), QStringLiteral("2020"));
    EXPECT_EQ(settings().aktev, QStringLiteral("2020"));
    EXPECT_EQ(settings().tulajdonos, QStringLiteral("Kovács és Társa Bt"));
}

TEST_F(StartTest, OnlineConfSwitchesToProduction)
{
    // Only the file's existence is checked: this online.conf is empty and still turns off test
    // mode.
    touch(QStringLiteral("online.conf"));
    Tfomenu& w = start();
    EXPECT_EQ(w.Lonline_tesztuzem()->text(), QStringLiteral("Online számla üzemmód:  ÉLES"));
    EXPECT_FALSE(settings().teszt_uzemmod);
}

TEST_F(StartTest, OlderFileGainsTheAddedColumnsAndAStartAfterThatChangesNothing)
{
    // Drops the columns a later schema added, to imitate an older file, and leaves one customer
    // row so the upgrade must keep data as it adds the columns.
    db::Schema::openWorkingDatabase(dir.path());
    for (const char* st : {"ALTER TABLE mszkifej DROP COLUMN bank",
                           "ALTER TABLE ugyfelek DROP COLUMN ertek",
                           "ALTER TABLE ugyfelek DROP COLUMN keszlet",
                           "ALTER TABLE ugyfelek DROP COLUMN brutto_ertek"})
        Database::instance().exec(QString::fromLatin1(st));
    Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('00001', 'Régi vevő')"));
    Database::instance().close();

    // This start must add each dropped column back to its table.
    start();
    auto& database = Database::instance();
    EXPECT_GE(database.columns(QStringLiteral("mszkifej")).indexOf(QStringLiteral("bank")), 0);
    for (const char* c : {"ertek", "keszlet", "brutto_ertek"})
        EXPECT_GE(database.columns(QStringLiteral("ugyfelek")).indexOf(QString::fromLatin1(c)), 0) << c;
    EXPECT_EQ(scalar(QStringLiteral("SELECT NEV1 FROM ugyfelek")).toString(), QStringLiteral("Régi vevő"));

    // A second start on the already upgraded file must add nothing, so the column count stays the
    // same.
    const int columnsBefore = database.columns(QStringLiteral("ugyfelek")).count();
    window.reset();
    database.close();
    start();
    EXPECT_EQ(Database::instance().columns(QStringLiteral("ugyfelek")).count(), columnsBefore);
}

TEST_F(StartTest, LogoPanelHeightFollowsTheLogoSize)
{
    // panel is the expected height for a base of 111, and ok says whether the sizes were accepted.
    struct Case {
        const char* width;
        const char* height;
        int panel;
        bool ok;
    };
    // Each valid case is 111 * height / width, rounded: 40 x 20 gives 2220 / 40 = 55.5, which
    // becomes 56, and 20 x 40 gives 222. Text, zero, negative and fractional sizes fall back to
    // 111 and clear ok.
    const Case cases[] = {
        {"40", "20", 56, true}, // 111 / 2 = 55.5, halves to even
        {"", "", 111, true},    // empty sizes count as 20 x 20
        {"20", "40", 222, true},
        {"abc", "20", 111, false},
        {"0", "20", 111, false},
        {"20", "-5", 111, false},
        {"2.5", "20", 111, false},
    };
    for (const auto& c : cases) {
        settings() = AppSettings{};
        bool ok = true;
        // Empty sizes are replaced with "20" here before the call, so the empty case really checks
        // 20 x 20, which gives 111.
        const QString w = QString::fromLatin1(c.width).isEmpty() ? QStringLiteral("20") : QString::fromLatin1(c.width);
        const QString h = QString::fromLatin1(c.height).isEmpty() ? QStringLiteral("20") : QString::fromLatin1(c.height);
        // ok starts true, so the false cases prove that logoPanelHeight clears it itself.
        EXPECT_EQ(startup::logoPanelHeight(111, w, h, &ok), c.panel) << c.width << " x " << c.height;
        EXPECT_EQ(ok, c.ok) << c.width << " x " << c.height;
    }
}

TEST_F(StartTest, LogoSizeThatIsNotAWholeNumberWarnsAndStartsWithTheStoredHeight)
{
    // The width column holds a word instead of a number; the start must not throw, keeps 111 and
    // warns once.
    existingDatabase({QStringLiteral("2026"), QStringLiteral("Teszt Kft"), QStringLiteral("negyven"), QStringLiteral("20")});
    Tfomenu* w = nullptr;
    ASSERT_NO_THROW(w = &start());
    EXPECT_EQ(w->Pnl_ugyfellogo()->height(), 111);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("nem pozitív egész szám")));
    // Fixed in the row, the next start is quiet again.
    Database::instance().exec(QStringLiteral("UPDATE system SET BDENEV='40'"));
    window.reset();
    Database::instance().close();
    dialogs.shown.clear();
    // With width 40 and height 20 the panel becomes 111 * 20 / 40 = 55.5, rounded to 56, and no
    // message is shown.
    EXPECT_EQ(start().Pnl_ugyfellogo()->height(), 56);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(StartTest, MissingWorkingDirectoryGivesAHungarianMessageInsteadOfACrash)
{
    // Points the working directory at a folder that does not exist; the start must throw a DbError
    // with a readable message and leave the database closed.
    platform::setWorkDir(path(QStringLiteral("nincs_ilyen")));
    try {
        start();
        FAIL() << "start should have stopped";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("A munkakönyvtár"))) << e.message().toStdString();
    }
    EXPECT_FALSE(Database::instance().isOpen());
}

TEST_F(StartTest, FileThatIsNotADatabaseIsRefusedWithAMessage)
{
    // 4096 bytes of 'x' have no SQLite header, so opening must fail.
    QFile f(path(db::Schema::fileName()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        start();
        FAIL() << "start should have stopped";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Az adatbázis (szamla_fp_5_0_0_2020_utf8.db)")))
            << e.message().toStdString();
    }
    // The unusable file is neither deleted nor replaced by a new database.
    EXPECT_EQ(QFile(path(db::Schema::fileName())).size(), 4096) << "the file is left as it was";
}

TEST_F(StartTest, PtgszlahWorkTablesAreEmptyAfterEachRunAndTheMessageIsShownEachTime)
{
    // Runs the command twice. Between runs a row is put into a work table, so the second run must
    // empty it again rather than rely on a fresh table.
    Tfomenu& w = start();
    for (int run = 0; run < 2; ++run) {
        w.MenuItem41Click();
        for (const char* t : {"bizfej_work", "system_penzatv", "system_ptgszla"})
            EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))).toInt(), 0) << t;
        Database::instance().exec(QStringLiteral("INSERT INTO bizfej_work (kod) VALUES ('X')"));
    }
    // The same message is expected once per run.
    EXPECT_EQ(dialogs.shown, QStringList(2, QStringLiteral("Az adatbázis kiegészítés megtörtént.")));
    auto& database = Database::instance();
    // The column counts are fixed by the shown expectations. The two system tables must have
    // identical column names, and system_ptgszla must have no id column.
    EXPECT_EQ(database.columns(QStringLiteral("bizfej_work")).count(), 45);
    EXPECT_EQ(database.columns(QStringLiteral("system_penzatv")).count(), 91);
    EXPECT_EQ(database.columns(QStringLiteral("system_penzatv")).names(),
              database.columns(QStringLiteral("system_ptgszla")).names());
    EXPECT_EQ(database.columns(QStringLiteral("system_ptgszla")).indexOf(QStringLiteral("id")), -1);
}

TEST_F(StartTest, BackgroundPicturesCycleOneToNineThenZero)
{
    Tfomenu& w = start();
    // Only picture 0 exists on disk, so a loaded pixmap can only come from it.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(path(QStringLiteral("hatterkep0.jpg"))));
    QList<int> seen;
    // Eleven double clicks step the number 1 through 9, wrap to 0, then go on to 1, as the
    // expected list spells out.
    for (int i = 0; i < 11; ++i) {
        w.Image12DblClick();
        seen << settings().hatterkep_sorszam;
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
    EXPECT_FALSE(w.Image12()->pixmap().isNull()) << "picture 0 was loaded";
}

TEST_F(StartTest, MainWindowCarriesEveryMenuItemAndNoShortcutRepeats)
{
    Tfomenu& w = start();
    QSet<QString> texts;
    // Collects the texts of actions, menu titles and buttons into one set; where an item appears
    // does not matter, only that every expected text is somewhere.
    for (QAction* a : w.findChildren<QAction*>())
        texts << a->text();
    for (QMenu* m : w.findChildren<QMenu*>())
        texts << m->title();
    for (QPushButton* b : w.findChildren<QPushButton*>())
        texts << b->text();
    const char* expected[] = {
        "Alapadatok",
        "Naptár",
        "Cikktörzs",
        "Ügyfelek",
        "Irányítószámok - települések",
        "TEAOR számok",
        "Dátum intervallum, szűrő beálítás",
        "Forgalmazá&s",
        "Számlázás",
        "Devizás számlázás",
        "Tárgyév lezárása, következő megnyitása",
        "Listák",
        "Belföldi számlák..",
        "Devizás számlák..",
        "Kiállított számlák számla kelte szerint",
        "Kiállított számlák teljesítés dátuma szerint szürve és rendezve",
        "Kifizetetlen számlák kiállitás dátuma szerint",
        "Termékek forgalma",
        "Ügyfelek vásárlásainak értéke",
        "Special",
        "Regisztráció, program működésének beállítása",
        "Színek beállítása",
        "Üzembehelyezés",
        "Cikktörzs,ügyféltörzs törlése",
        "Bizonylatok törlése",
        "Ügyfelek címadatainak feltöltése a NAV export cím adatmezőbe",
        "PTGSZLA adatbázis előállitása",
        "Frissitések",
        "4.1.0 -> 4.1.0 ( bankszámlaszámok ) ",
        "Database desktop",
        "NAV export",
        "Adóhatósági ellenőrzési adatszolgáltatás",
        "Havi adatszolgáltatás PTGSZLAH adatlap segítéségvel",
        "Adatmentések",
        "Mentés",
        "Betöltés",
        "Befejezés",
        "Kilépés",
        "Települések",
        "Számlázás (belföld)",
        "Devizás számlázás (EU)",
        "Év váltása",
        "Beállítás",
        "Online diagnosztika",
        "Gyors adatmentés",
        "Hang",
        "Esemény karton",
        "Információ",
        "Módosítások",
        "Online teszt",
        "Online beküldés ütemező",
        "Internet elérés be/ki",
        "Aktuális nyomtató ->",
    };
    // Each expected text is reported on its own, so one missing item does not hide the others.
    for (const char* t : expected)
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;

    QSet<QKeySequence> keys;
    // shortcuts() pairs each action with the key it should carry. The action must really carry
    // that key, and no key may be given twice.
    for (const auto& [action, key] : w.shortcuts()) {
        EXPECT_EQ(action->shortcut(), key);
        EXPECT_FALSE(keys.contains(key)) << key.toString().toStdString();
        keys << key;
    }
    // The "&s" in the menu title makes Alt+S its mnemonic, so no action shortcut may take that
    // key.
    EXPECT_FALSE(keys.contains(QKeySequence(Qt::ALT | Qt::Key_S))) << "Alt+S opens the Forgalmazás menu";
}

TEST_F(StartTest, HandlersOfLaterWindowsSayNotYetAndPauseTheScheduler)
{
    Tfomenu& w = start();
    bool paused = false;
    QString shown;
    // A zero-delay timer fires inside the modal window's own event loop. It records the scheduler
    // flag while the window is open and closes the window so that BitBtn6Click returns.
    QTimer::singleShot(0, [&] {
        QWidget* m = QApplication::activeModalWidget();
        paused = settings().nav_szemafor;
        if (m) {
            shown = m->windowTitle();
            m->close();
        }
    });
    // The flag is expected set while the register is open and cleared again once the handler
    // returns.
    w.BitBtn6Click();
    EXPECT_EQ(shown, QStringLiteral("Devizás számlák növekvő sorrendben"));
    EXPECT_TRUE(paused) << "the scheduler waits while the foreign-currency register is open";
    EXPECT_FALSE(settings().nav_szemafor) << "resumed afterwards";
    // With no internet access the test button and the scheduler button each show a message, one
    // with a trailing period and one without, instead of opening a window.
    settings().internet_elerheto = false;
    w.BitBtn_onlinetesztClick();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Nincs internet hozzáférés."));
    w.Btn_online_utemezoClick();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Nincs internet hozzáférés"));
    settings().internet_elerheto = true;
    shown.clear();
    // With access back, the scheduler button opens its modal window; the timer reads its title and
    // closes it.
    QTimer::singleShot(0, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            shown = m->windowTitle();
            m->close();
        }
    });
    w.Btn_online_utemezoClick();
    EXPECT_EQ(shown, QStringLiteral("Nem lezárult feladások az adóhatóság felé"));
    // The flag is the scheduler's only during a tick, so opening its window must leave it cleared.
    EXPECT_FALSE(settings().nav_szemafor) << "the flags are the scheduler's only during a tick";
}

TEST_F(StartTest, MenuCommandThatFailsEndsInTheErrorBoxAndTheProgramGoesOn)
{
    Tfomenu& w = start();
    // Filling the address names reads the customers; their table cannot be read.
    Database::instance().exec(QStringLiteral("ALTER TABLE ugyfelek RENAME TO ugyfelek_el"));
    dialogs.shown.clear();
    // Looked up by object name, so the test goes through the menu action and its error handling
    // rather than calling the handler directly.
    QAction* fill = w.findChild<QAction*>(QStringLiteral("MenuItem24"));
    ASSERT_NE(fill, nullptr);
    // The renamed table makes the command fail; the failure must end in exactly one message box
    // naming the table, not in an exception leaving the window.
    fill->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("ugyfelek"))) << dialogs.shown.first().toStdString();
    // The window goes on taking commands: the user chooses it again.
    platform::userActionStarted();
    fill->trigger();
    // A second failing trigger gives a second box, so the first failure left the command usable.
    EXPECT_EQ(dialogs.shown.size(), 2);
    // Puts the table name back so the database is in its usual shape when TearDown closes it.
    Database::instance().exec(QStringLiteral("ALTER TABLE ugyfelek_el RENAME TO ugyfelek"));
}

} // namespace

namespace {

TEST_F(StartTest, SoftwareIdentityIsReadFromTheDeploymentFileAndTrimmed)
{
    // The value of azonosito has quotes and spaces around it; the start must drop both. The other
    // values are UTF-8 text read as written.
    QFile ini(path(QStringLiteral("szoftver.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[szoftver]\nazonosito=\"  HU12345678-ABC123 \"\nnev=Varnolt online sz\xc3\xa1mla\n"
              "fejleszto_nev=Minta Fejleszt\xc5\x91 Bt.\nfejleszto_kapcsolat=info@example.hu\nfejleszto_adoszam=10000001\n");
    ini.close();
    start();
    EXPECT_EQ(settings().nav_szoftver_azonosito, QStringLiteral("HU12345678-ABC123"));
    EXPECT_EQ(settings().nav_szoftver_nev, QStringLiteral("Varnolt online számla"));
    EXPECT_EQ(settings().nav_fejleszto_nev, QStringLiteral("Minta Fejlesztő Bt."));
    EXPECT_EQ(settings().nav_fejleszto_kapcsolat, QStringLiteral("info@example.hu"));
    EXPECT_EQ(settings().nav_fejleszto_adoszam, QStringLiteral("10000001"));
    // With the identity present the footer line is built, so it must not be empty.
    EXPECT_FALSE(settings().lablec_sor.isEmpty());
}

TEST_F(StartTest, PostPlusAndTheCloseHandlerCommitWhatAnOperationLeftOpen)
{
    Tfomenu& w = start();
    auto& database = Database::instance();
    // A second, separate connection to the same file sees only what the main connection has
    // committed, so it tells whether a transaction has ended.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
    other.setDatabaseName(path(db::Schema::fileName()));
    ASSERT_TRUE(other.open());
    // Returns -1 if the count query cannot be read.
    auto countSeen = [&other] {
        QSqlQuery q(other);
        q.exec(QStringLiteral("SELECT count(*) FROM varosok"));
        return q.next() ? q.value(0).toInt() : -1;
    };

    // Inside an open transaction the insert is invisible to the reader. post_plus must commit it
    // and bring the nesting depth back to zero.
    database.begin();
    database.exec(QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('9999', 'Üveghegy')"));
    EXPECT_EQ(countSeen(), 0);
    w.post_plus();
    EXPECT_EQ(database.transactionDepth(), 0);
    EXPECT_EQ(countSeen(), 1);

    // A transaction left open when the window closes must be committed by the close handler as
    // well, and the running-backup flag must be left cleared.
    database.begin();
    database.exec(QStringLiteral("INSERT INTO varosok (KOD, NEV) VALUES ('9998', 'Óperencia')"));
    w.close();
    EXPECT_EQ(countSeen(), 2);
    EXPECT_FALSE(settings().mentes_fut);

    // The QSqlDatabase handle is released before removeDatabase, since Qt warns if a connection is
    // removed while a handle still uses it.
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

} // namespace

namespace {

TEST_F(StartTest, LogoFileIsShownOnlyWhenTheLogoIsSwitchedOn)
{
    // A 40 x 20 logo file is in place from the start, so only the setting decides whether it is
    // shown.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(path(QStringLiteral("logo.jpg"))));
    auto logoOf = [](Tfomenu& w) { return w.Pnl_ugyfellogo()->findChild<QLabel*>(QStringLiteral("ugyfellogo")); };

    // The demonstration row has kelllogo off, so the label gets no picture even though the file
    // exists.
    EXPECT_TRUE(logoOf(start())->pixmap().isNull()) << "the demonstration row has the logo switched off";
    Database::instance().exec(QStringLiteral("UPDATE system SET kelllogo=1"));
    window.reset();
    Database::instance().close();
    // After switching kelllogo on in the row and starting again, the picture is loaded at its own
    // size.
    EXPECT_EQ(logoOf(start())->pixmap().size(), QSize(40, 20));
}

} // namespace

namespace {

// Message boxes that take the focus from the main window while they are shown, as real ones do.
class FocusTakingDialogs : public platform::RecordingDialogs {
public:
    // The window that receives the deactivation; it must be set before any message is shown.
    QWidget* window = nullptr;
    void message(const QString& text) override
    {
        RecordingDialogs::message(text);
        QEvent deactivate(QEvent::WindowDeactivate);
        // Sending WindowDeactivate to the main window mimics a real box taking the focus, which
        // the main window's activation logic takes into account.
        QApplication::sendEvent(window, &deactivate);
    }
};

TEST_F(StartTest, PendingReportWarningShowsOncePerActivationNotInALoop)
{
    Tfomenu& w = start();
    // Three reports: an empty result and a "Hiba!" result count as pending, and the "Rendben" one
    // does not, so the warning must say 2.
    Database::instance().exec(
        QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, result_kod, allapot) VALUES "
                       "('2020-00001/BSZ', 'Valid', '', 'lezárva'), ('2020-00002/BSZ', 'Valid', 'Hiba!', 'elutasítva'), "
                       "('2020-00003/BSZ', 'Valid', 'Rendben', 'kész')"));
    FocusTakingDialogs boxes;
    boxes.window = &w;
    // From here on, messages go to the focus-taking dialogs.
    platform::setDialogs(&boxes);
    auto activate = [&w] {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(&w, &e);
    };
    activate();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].startsWith(QStringLiteral("A program talált olyan nagy értékű számlát (2 Db.)\r")))
        << "the failed one (\"Hiba!\") counts too";
    activate(); // the box closed and gave the focus back
    EXPECT_EQ(boxes.shown.size(), 1);
    activate(); // the user comes back from another window
    EXPECT_EQ(boxes.shown.size(), 2);
    // Gives back the fixture's dialogs before the local one is destroyed, so the platform never
    // points at a destroyed object.
    platform::setDialogs(&dialogs);
}

TEST_F(StartTest, MendedFault_AClosingMainWindowShowsNoWarningOnALateActivation)
{
    Tfomenu& w = start();
    // Shown first, so that the end button can hide a visible window.
    w.show();
    Database::instance().exec(
        QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, result_kod) VALUES ('2020-00001/BSZ', 'Valid', "
                       "'Befogadva')"));
    // The end button closes the window while a pending report exists.
    w.btn_vegeClick();
    EXPECT_FALSE(w.isVisible());
    // Without a window manager the activation of the first click can arrive after the close.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
}

TEST_F(StartTest, SchedulerFlagsAroundForegroundWindows)
{
    Tfomenu& w = start();
    Database::instance().exec(
        QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam, szamla_valid, result_kod, allapot) VALUES "
                       "('2020-00001/BSZ', 'Valid', '', 'lezárva')"));
    // Stopping the scheduler sets the flag and leaves automatic mode, without any message.
    w.utemezo_stop();
    EXPECT_TRUE(settings().nav_szemafor);
    EXPECT_FALSE(settings().automata_mod);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Starting it again reverses both flags and shows the pending-report warning once.
    w.utemezo_start();
    EXPECT_FALSE(settings().nav_szemafor);
    EXPECT_TRUE(settings().automata_mod);
    EXPECT_EQ(dialogs.shown.size(), 1) << "the pending-report warning follows";
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    // The activation right after the warning counts as the box giving the focus back, so it stays
    // silent; only the one after that warns again.
    EXPECT_EQ(dialogs.shown.size(), 1) << "the main window's return to the front does not repeat it";
    QApplication::sendEvent(&w, &activate);
    EXPECT_EQ(dialogs.shown.size(), 2) << "a later activation warns again";
}

TEST_F(StartTest, InternetSwitchTurnsAccessAndIndicatorOffAndOn)
{
    Tfomenu& w = start();
    // Access is on after a start, and the indicator shows image 0 of ImageList1; image 1 stands
    // for access switched off.
    EXPECT_TRUE(settings().internet_elerheto);
    EXPECT_EQ(w.nav_eredmenyPicture().toImage(), w.ImageList1.value(0).toImage());
    // Each click flips the switch, with the access flag and the indicator following it.
    w.BitBtninternet_bekiClick();
    EXPECT_TRUE(settings().internet_kikapcsolva);
    EXPECT_FALSE(settings().internet_elerheto);
    EXPECT_EQ(w.nav_eredmenyPicture().toImage(), w.ImageList1.value(1).toImage());
    // Makes sure the two images differ, otherwise the indicator checks above would prove nothing.
    EXPECT_NE(w.ImageList1.value(0).toImage(), w.ImageList1.value(1).toImage());
    w.BitBtn_onlinetesztClick();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Nincs internet hozzáférés."));
    w.BitBtninternet_bekiClick();
    EXPECT_TRUE(settings().internet_elerheto);
    EXPECT_EQ(w.nav_eredmenyPicture().toImage(), w.ImageList1.value(0).toImage());

    // The send driver checks the switch without the window: the indicator follows all the same.
    settings().internet_kikapcsolva = true;
    // Setting the switch in the settings directly, without the window's button, still makes the
    // check fail and moves the indicator to image 1.
    EXPECT_FALSE(startup::internetnet_check());
    EXPECT_EQ(w.nav_eredmenyPicture().toImage(), w.ImageList1.value(1).toImage());
}

} // namespace

namespace {

TEST_F(StartTest, BuyerAddressWarningOnTheCustomerRegistersRow)
{
    Tfomenu& w = start();
    // V0001 has postcode, town and street; V0002 has an empty street.
    Database::instance().exec(QStringLiteral(
        "INSERT INTO ugyfelek (KOD, NEV1, IRSZAM, VAROS, CIM, r_cimnev) VALUES ('V0001', 'Teljes', '1011', 'Budapest', "
        "'Fő utca 1.', 'Fő'), ('V0002', 'Hiányos', '1011', 'Budapest', '', 'Fő')"));
    // A data module is kept alive for the rest of the test; the customer dataset is then opened
    // through the global adat and positioned by kod before each check.
    Tadat data;
    adat->tugyfelek->open();
    ASSERT_TRUE(adat->tugyfelek->locate(QStringLiteral("kod"), QStringLiteral("V0001")));
    // The check reads the row the customer dataset is on: the complete row gives no message.
    w.nav_cim_ell();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    ASSERT_TRUE(adat->tugyfelek->locate(QStringLiteral("kod"), QStringLiteral("V0002")));
    // The row with the empty street gives exactly this one warning.
    w.nav_cim_ell();
    EXPECT_EQ(dialogs.shown,
              QStringList{
                  QStringLiteral("Hiányos az ügyfél címadata.\rKötelezően kitöltendő az irányítószám,a település neve és a cím.\r"
                                 "Ha másképp nem megy, a cimnév mezőnek tartalmaznia kell a teljes cím tartalmat.\r"
                                 "A NAV elfogadja, de kéri törekedjenek a korrekt bontásra.")});
}

} // namespace

namespace {
// The start as the program runs it, up to the main window shown.
class ProgramStartTest : public DbTest {};

TEST_F(ProgramStartTest, RegistersAndPrinterComeAfterTheFirstPaintOrOnFirstUse)
{
    // A product row is written and the file closed, so startVarnolt opens it like a real start.
    Database::instance().exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES ('00001', 'Alma')"));
    Database::instance().close();
    auto started = startVarnolt();
    ASSERT_TRUE(started);
    Tfomenu* w = started->mainWindow.get();
    // Nothing the first paint does not show is made before it.
    EXPECT_TRUE(w->findChildren<RegisterWindow*>().isEmpty());
    // "0 " is the printer label before the printer is looked up.
    EXPECT_EQ(w->p_nyomtato()->text(), QStringLiteral("0 "));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // After the first paint the registers are made in the background; QTRY_COMPARE waits for all
    // four.
    QTRY_COMPARE(w->findChildren<RegisterWindow*>().size(), 4);
    // The printer label must have changed once the printer has been looked up.
    EXPECT_NE(w->p_nyomtato()->text(), QStringLiteral("0 "));
    // The registers made after the paint belong to the main window, and each is made once.
    EXPECT_EQ(registers::productsWindow()->parent(), w);
    // Asking for the products register again must not create another one: the count stays at four.
    EXPECT_EQ(w->findChildren<RegisterWindow*>().size(), 4);
    // The register's dataset shows the product written before the start.
    EXPECT_EQ(registers::productsWindow()->dataset()->text(QStringLiteral("NEV")), QStringLiteral("Alma"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
}

// Name of the environment variable that carries the working directory to the child process and
// tells it to run.
const char* const kRestoreChildDir = "VARNOLT_RESTORE_CHILD_DIR";

// Runs only as the child of the test below: restores the archive of the given working
// directory through the restore window, until it is killed.
TEST(RestoreChild, RestoreUntilKilled)
{
    // Without the variable, as in a normal test run, the child test only skips.
    const QString dir = qEnvironmentVariable(kRestoreChildDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs as the child process of "
                        "MendedFault_KilledDuringARestoreTheNextStartWaitsForTheScriptThenOpensTheRestoredData "
                        "and of RestoreKilledAtEachStep";
    platform::RecordingDialogs dialogs;
    platform::setDialogs(&dialogs);
    platform::setWorkDir(dir);
    // Opens the same working directory as the parent, with messages recorded and not shown.
    db::Schema::openWorkingDatabase(dir);
    const QString archive = backup::archivePath(QStringLiteral("m260310_1030_fpsz41x"));
    // The chooser answers the restore window's file question with this archive, and the restarter
    // does nothing, so the restore runs without a person.
    Tfvisszatoltes::chooser() = [archive](QWidget*, const QString&) { return archive; };
    Tfvisszatoltes::restarter() = [] {};
    Tfvisszatoltes w;
    // Picks the archive and starts the restore; the parent kills the process during this call.
    w.BitBtn1Click();
    w.bt_mentesClick();
    // If the restore returns without being killed, the abort still ends the child with a crash
    // exit, which the kill-at-each-step test expects in all cases.
    std::abort(); // the test kills it before
}

TEST_F(ProgramStartTest, MendedFault_KilledDuringARestoreTheNextStartWaitsForTheScriptThenOpensTheRestoredData)
{
    // The data that goes into the archive: one settings row and one customer.
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS) VALUES ('2026', 'Mentett Kft.')"));
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('V0001', 'Mentett vevő')"));
    // The real script, behind one that lingers before it starts putting the files back.
    QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/scripts/mentes.sh"), path(QStringLiteral("mentes-valodi.sh")));
    {
        QFile f(path(QStringLiteral("mentes.sh")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The wrapper leaves the marker file and sleeps three seconds before a restore, giving the
        // parent time to kill the program before the real script starts moving files.
        f.write("if [ \"$2\" = restore ]; then : > mentes/visszatoltes-indult; sleep 3; fi\n"
                "exec sh ./mentes-valodi.sh \"$@\"\n");
    }
    // The archive is made before the later changes, so a finished restore can be told apart from
    // the current data.
    ASSERT_TRUE(backup::makeBackup(QStringLiteral("m260310_1030_fpsz41x"), 60000).ok);
    d.exec(QStringLiteral("UPDATE system SET TULAJDONOS = 'Későbbi Kft.'"));
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('V0002', 'Későbbi vevő')"));
    d.close();

    // Runs this test binary again, filtered to RestoreChild, offscreen, with the working directory
    // passed in the environment.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestoreChildDir), dir->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RestoreChild.RestoreUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    // Waits up to a minute for the wrapper's marker, and stops waiting early if the child has
    // already ended.
    while (!QFile::exists(path(QStringLiteral("mentes/visszatoltes-indult"))) && child.state() == QProcess::Running
           && t.elapsed() < 60000)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("mentes/visszatoltes-indult")))) << child.readAllStandardError().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));

    // Started again at once: refused while the script still swaps the files, nothing opened.
    EXPECT_EQ(startVarnolt(), nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.at(0).startsWith(QStringLiteral("Az adatok visszatöltése még folyamatban van")))
        << dialogs.shown.at(0).toStdString();
    EXPECT_FALSE(Database::instance().isOpen());

    t.restart();
    // Waits up to a minute for the surviving script to finish.
    while (backup::restoreInProgress(dir->path()) && t.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_FALSE(backup::restoreInProgress(dir->path()));
    dialogs.shown.clear();
    // Now the start must open the restored data: the archived owner and customer, without the
    // later ones.
    auto started = startVarnolt();
    ASSERT_TRUE(started) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(settings().tulajdonos, QStringLiteral("Mentett Kft."));
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("SELECT group_concat(NEV1) FROM ugyfelek")).toString(),
              QStringLiteral("Mentett vevő"));
    // No working folders of the restore, checks or snapshots may remain in the backup folder or in
    // the working directory.
    for (const QString& in : {path(QStringLiteral("mentes")), dir->path()})
        EXPECT_TRUE(QDir(in)
                        .entryList({QStringLiteral(".restore-*"), QStringLiteral(".check-*"), QStringLiteral(".snapshot-*")},
                                   QDir::AllEntries | QDir::Hidden)
                        .isEmpty())
            << in.toStdString();
    // The window is destroyed before the settings are reset, so no later test sees this start's
    // values.
    started.reset();
    settings() = AppSettings{};
}

// A checksum of a folder: names, kinds and contents.
QByteArray folderSum(const QString& path)
{
    // The paths are sorted first, so the sum does not depend on the order the iterator finds them.
    QCryptographicHash h(QCryptographicHash::Sha256);
    QStringList names;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    names.sort();
    for (const QString& n : names) {
        const QFileInfo fi(n);
        // Each entry adds its path relative to the folder, a kind letter (L for link, D for
        // folder, F otherwise) and a NUL. So "2026-00001BSZ" as a folder and as a file give
        // different sums.
        h.addData(n.mid(path.size()).toUtf8() + (fi.isSymLink() ? "L" : fi.isDir() ? "D" : "F") + '\0');
        QFile f(n);
        // Only the contents of regular files, not of links, are added; a file that cannot be
        // opened counts by name and kind only.
        if (fi.isFile() && !fi.isSymLink() && f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    return h.result().toHex();
}

void writeFile(const QString& path, const QByteArray& data)
{
    // Creates the parent folders first, so deep paths under xml_most can be written in one call.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray fileText(const QString& path)
{
    QFile f(path);
    // A missing file reads as "-", so the check for online.conf can expect "-" when the file is
    // absent.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
}

// The restore's moves, in the script's order: the child process (the program and its script) is
// killed just before the step, as a power cut would.
const struct KillStep {
    // Description of the step the child is killed before; it is also the trace label.
    const char* before;
    bool restored;    // the data of the archive in place after the next start
    const char* told; // what the next start says
} kKillSteps[] = {
    {"the marker of the moves", false, "mielőtt bármit kicserélt volna"},
    {"the database set aside", true, "a program befejezte"},
    {"the restored database moved in", true, "a program befejezte"},
    {"the exchange folder set aside", true, "a program befejezte"},
    {"the restored exchange folder moved in", true, "a program befejezte"},
    {"szoftver.ini set aside", true, "a program befejezte"},
    {"the restored szoftver.ini moved in", true, "a program befejezte"},
    {"the restored online.conf moved in, where there was none", true, "a program befejezte"},
    {"the marker of the end", true, "a program befejezte"},
    {"the removal of what was set aside", true, "A visszatöltés befejeződött"},
    {"nothing: the restore ends", true, nullptr},
};

// The step to kill at, and whether "mentes" lies on another disk (a link to a tmpfs), where a
// move out of it would be a copy.
class RestoreKilledAtEachStep : public ProgramStartTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// Parameters are the step number counted from 1, an index into kKillSteps, and whether the backup
// folder is on another file system.
TEST_P(RestoreKilledAtEachStep, TheNextStartHasTheOldOrTheNewDataWholeAndSaysWhich)
{
    const auto [at, elsewhere] = GetParam();
    const KillStep& step = kKillSteps[at - 1];
    SCOPED_TRACE(step.before);
    std::unique_ptr<QTemporaryDir> otherDisk;
    if (elsewhere) {
        // The link to a temporary folder under /dev/shm only helps if that is another device.
        // Equal st_dev values, or a failed stat, skip the test.
        otherDisk = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/varnolt-mentes-XXXXXX"));
        struct stat here {
        }, there{};
        if (!otherDisk->isValid() || ::stat(QFile::encodeName(dir->path()).constData(), &here) != 0
            || ::stat(QFile::encodeName(otherDisk->path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << "no second file system (/dev/shm) beside the test's folder";
        QDir(path(QStringLiteral("mentes"))).removeRecursively();
        ASSERT_TRUE(QFile::link(otherDisk->path(), path(QStringLiteral("mentes"))));
    }
    auto& d = Database::instance();
    // The archive holds the "mentett" state of the row, the exchange folder, szoftver.ini and
    // online.conf.
    d.exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS) VALUES ('2026', 'Mentett Kft.')"));
    writeFile(path(QStringLiteral("xml_most/2026-00001BSZ/manageinvoice.xml")), "mentett");
    writeFile(path(QStringLiteral("szoftver.ini")), "mentett");
    writeFile(path(QStringLiteral("online.conf")), "mentett");
    QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/scripts/mentes.sh"), path(QStringLiteral("mentes.sh")));
    ASSERT_TRUE(backup::makeBackup(QStringLiteral("m260310_1030_fpsz41x"), 60000).ok);
    // The sums of the exchange folder before and after the later changes are what the final check
    // compares against.
    const QByteArray savedFolder = folderSum(path(QStringLiteral("xml_most")));
    d.exec(QStringLiteral("UPDATE system SET TULAJDONOS = 'Későbbi Kft.'"));
    writeFile(path(QStringLiteral("xml_most/2026-00001BSZ/manageinvoice.xml")), "későbbi");
    writeFile(path(QStringLiteral("xml_most/2026-00002BSZ/manageinvoice.xml")), "későbbi");
    writeFile(path(QStringLiteral("szoftver.ini")), "későbbi");
    // online.conf is removed after the backup, so a restore must bring it back where there was
    // none.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("online.conf"))));
    const QByteArray laterFolder = folderSum(path(QStringLiteral("xml_most")));
    d.close();

    // "mv" and "rm" of the script, counted once the moves have begun; the one at the step kills
    // the program and the script together.
    const QString bin = path(QStringLiteral("bin"));
    // The fake mv and rm, placed first on PATH, count their calls in the lepesek file, but only
    // once a .visszatoltes file exists in the script's current folder. The call whose number
    // equals KILL_AT kills the program and the script.
    for (const char* command : {"mv", "rm"}) {
        // In the wrapper, /proc/$PPID/stat is the calling script's stat, and its fourth field is
        // the script's parent, the program. That program is killed only if its command line names
        // RestoreChild; kill -9 0 then ends every process in the wrapper's group, the script
        // included. Any other call runs the real command from /bin.
        writeFile(bin + QLatin1Char('/') + QLatin1String(command),
                  "#!/bin/sh\n"
                  "if [ -f .visszatoltes ]; then\n"
                  "    n=$(($(cat \"$KILL_COUNT\" 2>/dev/null || echo 0) + 1))\n"
                  "    echo \"$n\" > \"$KILL_COUNT\"\n"
                  "    if [ \"$n\" -eq \"$KILL_AT\" ]; then\n"
                  "        read -r _ _ _ program _ < /proc/$PPID/stat\n"
                  "        grep -q RestoreChild /proc/$program/cmdline && kill -9 \"$program\"\n"
                  "        kill -9 0\n"
                  "    fi\n"
                  "fi\n"
                  "exec /bin/$(basename \"$0\") \"$@\"\n");
        QFile::setPermissions(bin + QLatin1Char('/') + QLatin1String(command),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestoreChildDir), dir->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The fake commands folder is put ahead of the usual PATH so the script finds the wrappers
    // first.
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("KILL_AT"), QString::number(at));
    env.insert(QStringLiteral("KILL_COUNT"), path(QStringLiteral("lepesek")));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RestoreChild.RestoreUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(120000));
    // A kill or the child's own abort both give a crash exit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    QElapsedTimer t;
    t.start();
    while (backup::restoreInProgress(dir->path()) && t.elapsed() < 60000)
        QThread::msleep(20);
    // Each call up to the kill is counted. With 11 steps and KILL_AT 11, nothing is killed and the
    // whole restore makes 10 counted calls, so the expected count is min(at, 10).
    EXPECT_EQ(fileText(path(QStringLiteral("lepesek"))).trimmed().toInt(), qMin(at, int(std::size(kKillSteps)) - 1))
        << "the steps of the script";

    auto started = startVarnolt();
    ASSERT_TRUE(started) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    // Whatever the step, exactly one "before the restore" archive must exist, made before any file
    // was moved.
    const QStringList saved =
        QDir(path(QStringLiteral("mentes"))).entryList({QStringLiteral("backup-v*_visszatoltes_elott.tar.xz")});
    ASSERT_EQ(saved.size(), 1);
    // A step with a message must show exactly that one. When the data was restored, the message
    // must also name the archive that keeps the data of before.
    if (step.told) {
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.at(0).contains(QString::fromUtf8(step.told))) << dialogs.shown.at(0).toStdString();
        if (step.restored) {
            EXPECT_TRUE(dialogs.shown.at(0).contains(path(QStringLiteral("mentes/")) + saved.at(0)))
                << "where the data of before is kept: " << dialogs.shown.at(0).toStdString();
        }
    } else {
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    }
    // The database found after the start must pass SQLite's own integrity check.
    EXPECT_EQ(Database::instance().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(settings().tulajdonos, step.restored ? QStringLiteral("Mentett Kft.") : QStringLiteral("Későbbi Kft."));
    // Each part is checked whole: the owner, the folder sum, szoftver.ini and online.conf are all
    // either the archived version or all the later one, as the step's restored flag says.
    EXPECT_EQ(folderSum(path(QStringLiteral("xml_most"))), step.restored ? savedFolder : laterFolder)
        << "the exchange folder whole";
    EXPECT_EQ(fileText(path(QStringLiteral("szoftver.ini"))), step.restored ? QByteArray("mentett") : QByteArray("későbbi"));
    EXPECT_EQ(fileText(path(QStringLiteral("online.conf"))), step.restored ? QByteArray("mentett") : QByteArray("-"));
    // No working folder or marker of the restore may remain, in the backup folder or in the
    // working directory.
    for (const QString& in : {path(QStringLiteral("mentes")), dir->path()})
        EXPECT_EQ(QDir(in).entryList(
                      {QStringLiteral(".restore-*"), QStringLiteral(".visszatoltes"), QStringLiteral(".visszatoltes.uj")},
                      QDir::AllEntries | QDir::Hidden),
                  QStringList{})
            << "nothing left of the restore in " << in.toStdString();
    started.reset();
    settings() = AppSettings{};
}

// Steps 1 to 11, each with and without the other file system: 22 tests, named for example
// KilledBeforeStep3_BackupsOnAnotherDisk.
INSTANTIATE_TEST_SUITE_P(Steps, RestoreKilledAtEachStep,
                         ::testing::Combine(::testing::Range(1, int(std::size(kKillSteps)) + 1), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return "KilledBeforeStep" + std::to_string(std::get<0>(info.param))
                                 + (std::get<1>(info.param) ? "_BackupsOnAnotherDisk" : "");
                         });

// A database the start cannot use is left as it is, and the start offers the restore window, the
// only way back that does not need the program running. Triggers and views, which the program
// never makes, are dropped before the upgrade could set one off.
TEST_F(ProgramStartTest, MendedFault_ADatabaseTheStartCannotUseIsLeftAsItIsAndTheRestoreOffered)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS) VALUES ('2026', 'Próba Kft.')"));
    // Four invoice heads and seven lines, so a start that opens a variant must still find all rows
    // after its clean-up.
    for (int i = 1; i <= 4; ++i)
        d.exec(QStringLiteral("INSERT INTO mszkifej (KOD) VALUES (?)"), {QStringLiteral("2026-0000%1").arg(i)});
    for (int i = 1; i <= 7; ++i)
        d.exec(QStringLiteral("INSERT INTO mktet (KOD, CIKKSZAM) VALUES ('2026-00001', ?)"), {QString::number(i)});
    d.exec(QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam) VALUES ('2026-00001/BSZ')"));
    const QString sound = path(QStringLiteral("ep.db"));
    // Writes a copy of the current database into ep.db.
    d.exec(QStringLiteral("VACUUM INTO ?"), {sound});
    struct Case {
        QString name;
        QByteArray file;
        QString says;
        bool startsAfterDropping;
    };
    // Each case gives the file contents, the words the start must use, and whether the start goes
    // on after dropping triggers and views.
    QVector<Case> cases{{QStringLiteral("an empty file"), QByteArray(), QStringLiteral("üres (0 bájt)"), false},
                        {QStringLiteral("not a database"), QByteArray(4096, 'x'), QStringLiteral("sérült"), false}};
    for (const ForeignDatabase& f : foreignDatabases()) {
        const QString variant = path(QStringLiteral("valtozat.db"));
        // Each variant is a copy of the database changed by the variant's statements and read back
        // as bytes, so it can be written in place of the working file.
        copyDatabaseChanged(variant, f.statements);
        QFile v(variant);
        ASSERT_TRUE(v.open(QIODevice::ReadOnly));
        cases.append({QString::fromUtf8(f.name), v.readAll(), QString::fromUtf8(f.says), f.startDropsIt});
    }
    d.close();
    // Every question is answered no, so the offered restore window is never opened and the start
    // just ends.
    dialogs.defaultAnswer = false;
    const QString db = path(db::Schema::fileName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        writeFile(db, c.file);
        dialogs.shown.clear();
        dialogs.asked.clear();
        auto started = startVarnolt();
        // A start that drops the extras must open the database, report once that it removed them,
        // keep the rows, leave no trigger or view and bring user_version to the schema version.
        if (c.startsAfterDropping) {
            ASSERT_TRUE(started) << dialogs.shown.join(QLatin1Char('|')).toStdString();
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.shown.at(0).contains(c.says)) << dialogs.shown.at(0).toStdString();
            EXPECT_TRUE(dialogs.shown.at(0).contains(QStringLiteral("eltávolította"))) << dialogs.shown.at(0).toStdString();
            EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM mszkifej")).toInt(), 4);
            EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM mktet")).toInt(), 7);
            EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')")).toInt(),
                      0);
            EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA user_version")).toInt(), db::Schema::kVersion);
            // Closed and reset before the next case writes over the file.
            started.reset();
            d.close();
            settings() = AppSettings{};
            continue;
        }
        // A refused start opens nothing, shows no plain message and asks once. The question names
        // the reason and ends by offering the restore window, and the file's bytes stay unchanged.
        EXPECT_EQ(started, nullptr);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_TRUE(dialogs.asked.at(0).contains(c.says)) << dialogs.asked.at(0).toStdString();
        EXPECT_TRUE(dialogs.asked.at(0).endsWith(QStringLiteral("Megnyitja most az „Adatmentések visszatöltése” ablakot?")))
            << dialogs.asked.at(0).toStdString();
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(fileText(db), c.file) << "the file is left as it was";
    }
}

TEST_F(ProgramStartTest, MendedFault_TheRestoreOfferedByARefusedStartBringsTheBackupBack)
{
    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS) VALUES ('2026', 'Mentett Kft.')"));
    writeFile(path(QStringLiteral("xml_most/valasz.xml")), "mentett");
    QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/scripts/mentes.sh"), path(QStringLiteral("mentes.sh")));
    // The archive holds the settings row and the exchange file in their "mentett" state; its path
    // is later given to the chooser.
    const auto saved = backup::makeBackup(QStringLiteral("m260310_1030_fpsz41x"), 60000);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    d.close();
    // An empty database file and a changed exchange file form the state that the refused start
    // meets.
    writeFile(path(db::Schema::fileName()), {}); // emptied, as a full disk leaves it
    writeFile(path(QStringLiteral("xml_most/valasz.xml")), "később");
    int restarts = 0;
    Tfvisszatoltes::chooser() = [&saved](QWidget*, const QString&) { return saved.archive; };
    Tfvisszatoltes::restarter() = [&restarts] { ++restarts; };
    bool windowShown = false;
    // The zero-delay timer runs inside the modal event loop the refused start opens; if the
    // restore window is the active modal widget, it picks the archive and runs the restore.
    QTimer::singleShot(0, [&windowShown] {
        auto* w = qobject_cast<Tfvisszatoltes*>(QApplication::activeModalWidget());
        if (!w)
            return;
        windowShown = true;
        w->BitBtn1Click();
        w->bt_mentesClick();
    });
    // The start itself still returns nothing: after a restore, the program must be restarted,
    // which the restarter hook counts.
    EXPECT_EQ(startVarnolt(), nullptr);
    // The hooks hold references to locals of this test, so they are cleared before those go out of
    // scope.
    Tfvisszatoltes::chooser() = {};
    Tfvisszatoltes::restarter() = {};
    EXPECT_TRUE(windowShown);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked.at(0).contains(QStringLiteral("üres (0 bájt)"))) << dialogs.asked.at(0).toStdString();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Az adatok betöltése befejeződött. A programot ujra kell inditani.")});
    EXPECT_EQ(restarts, 1);
    // The emptied file and the exchange folder of then are kept in the backup made before.
    const QStringList before =
        QDir(path(QStringLiteral("mentes"))).entryList({QStringLiteral("backup-v*_visszatoltes_elott.tar.xz")});
    ASSERT_EQ(before.size(), 1);
    QProcess tar;
    // Lists the "before the restore" archive with tar's verbose format, in which the size column
    // precedes date, time and name.
    tar.start(QStringLiteral("tar"), {QStringLiteral("-tvJf"), path(QStringLiteral("mentes/")) + before.at(0)});
    ASSERT_TRUE(tar.waitForFinished(30000));
    const QString listed = QString::fromUtf8(tar.readAllStandardOutput());
    // A size of 0 followed by the database file name shows that the emptied file itself was
    // archived.
    EXPECT_TRUE(listed.contains(QRegularExpression(QStringLiteral(" 0 \\S+ \\S+ ") + db::Schema::fileName())))
        << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("xml_most/valasz.xml"))) << listed.toStdString();

    dialogs.shown.clear();
    dialogs.asked.clear();
    // The next start opens the restored data: the archived owner and the archived exchange file.
    auto started = startVarnolt();
    ASSERT_TRUE(started) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(settings().tulajdonos, QStringLiteral("Mentett Kft."));
    EXPECT_EQ(fileText(path(QStringLiteral("xml_most/valasz.xml"))), QByteArray("mentett"));
    started.reset();
    settings() = AppSettings{};
}

TEST_F(ProgramStartTest, MendedFault_AMarkerWhoseFolderAndDatabaseAreGoneMakesNoNewDatabase)
{
    Database::instance().close();
    ASSERT_TRUE(QFile::remove(path(db::Schema::fileName())));
    // A marker naming a working folder that does not exist, an archive and the database file, with
    // the database itself removed.
    writeFile(path(QStringLiteral(".visszatoltes")),
              "csere\n.restore-elveszett\nbackup-v260310_102900_visszatoltes_elott.tar.xz\nszamla_fp_5_0_0_2020_utf8.db\n");
    dialogs.defaultAnswer = false;
    // Two starts in a row: each must ask once, create no new database and leave the marker in
    // place, so a refusal does not use up the marker.
    for (int start = 0; start < 2; ++start) {
        dialogs.asked.clear();
        EXPECT_EQ(startVarnolt(), nullptr);
        ASSERT_EQ(dialogs.asked.size(), 1);
        // The question says that no new, empty database is made and gives the full path of the
        // archive that holds the data of before.
        EXPECT_TRUE(dialogs.asked.at(0).contains(QStringLiteral("új, üres adatbázist sem hoz létre")))
            << dialogs.asked.at(0).toStdString();
        EXPECT_TRUE(dialogs.asked.at(0).contains(path(QStringLiteral("mentes/backup-v260310_102900_visszatoltes_elott.tar.xz"))))
            << dialogs.asked.at(0).toStdString();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(db::Schema::fileName()))) << "no new, empty database";
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral(".visszatoltes"))));
    }
}

TEST_F(ProgramStartTest, ARestoreThatCannotBeMadeWholeKeepsTheProgramFromStartingOnANewDatabase)
{
    // The database was set aside by a restore whose marker is unreadable since.
    Database::instance().close();
    // The database is moved into a restore working folder, and the marker in the backup folder
    // holds only its first line.
    QDir(dir->path()).mkpath(QStringLiteral("mentes/.restore-x1/regi"));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")),
                              path(QStringLiteral("mentes/.restore-x1/regi/szamla_fp_5_0_0_2020_utf8.db"))));
    writeFile(path(QStringLiteral("mentes/.visszatoltes")), "csere\n");
    // The start refuses with one message rather than creating an empty database in place of the
    // set-aside one, which stays where it is.
    EXPECT_EQ(startVarnolt(), nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.at(0).contains(QStringLiteral("nem indul el"))) << dialogs.shown.at(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")))) << "no new, empty database";
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("mentes/.restore-x1/regi/szamla_fp_5_0_0_2020_utf8.db"))));
    EXPECT_FALSE(Database::instance().isOpen());
}

TEST_F(ProgramStartTest, LeftoversOfAKilledBackupGoAtTheNextStart)
{
    Database::instance().close();
    QDir m(path(QStringLiteral("mentes")));
    // A snapshot folder with a file and a partial archive, as a killed backup leaves them, next to
    // a finished archive.
    m.mkpath(QStringLiteral(".snapshot-A260310_fpsz50x"));
    QFile snapshot(m.filePath(QStringLiteral(".snapshot-A260310_fpsz50x/szamla_fp_5_0_0_2020_utf8.db")));
    ASSERT_TRUE(snapshot.open(QIODevice::WriteOnly));
    snapshot.write(QByteArray(4096, 'x'));
    snapshot.close();
    QFile part(m.filePath(QStringLiteral("backup-A260310_fpsz50x.tar.xz.part")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.close();
    QFile kept(m.filePath(QStringLiteral("backup-A260309_fpsz50x.tar.xz")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    auto started = startVarnolt();
    ASSERT_TRUE(started);
    // After the start, only the finished archive remains in the backup folder, hidden entries
    // included.
    EXPECT_EQ(m.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("backup-A260309_fpsz50x.tar.xz")});
    started.reset();
    settings() = AppSettings{};
}

TEST_F(ProgramStartTest, RegisterAskedForBeforeThePaintIsMadeThenAndBelongsToTheMainWindow)
{
    auto started = startVarnolt();
    ASSERT_TRUE(started);
    Tfomenu* w = started->mainWindow.get();
    // Asked for before the first paint, the register is made at once and given the main window as
    // parent.
    RegisterWindow* products = registers::productsWindow();
    ASSERT_TRUE(products);
    EXPECT_EQ(products->parent(), w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTRY_COMPARE(w->findChildren<RegisterWindow*>().size(), 4);
    // When the background creation of the registers runs after the paint, it reuses this window
    // instead of making a second one.
    EXPECT_EQ(registers::productsWindow(), products);
}
} // namespace
