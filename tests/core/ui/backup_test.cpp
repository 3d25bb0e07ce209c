/*
 * Drives backup and restore end to end in a real working directory. backup::makeBackup runs a copy
 * of mentes.sh to write a tar.xz archive. The restore window Tfvisszatoltes unpacks an archive,
 * checks what was unpacked, saves the current data and only then replaces it and calls the
 * restarter. BackupTest seeds one row in each data table and counts restarts; fingerprint and
 * treeSum record tables and file trees, so a refused restore can be shown to have changed nothing.
 * Refused archives come from tar, from a Python helper that writes crafted headers, or from a
 * wrapped script that alters the unpacked tree before the check.
 */
#include "TestEnv.h"
#include "core/settings/Settings.h"
#include "core/settings/AppStartup.h"
#include "core/platform/DiskSpace.h"
#include "core/backup/DataBackup.h"
#include "core/backup/FileLock.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include "core/ui/BackupCommands.h"
#include "core/ui/Tdolgozom.h"
#include "core/ui/Tfvisszatoltes.h"
#include "ui_Tfvisszatoltes.h"
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using db::Database;

namespace {

// Environment variable holding the working directory for the child process. When it is unset,
// BackupChild skips itself.
constexpr char kBackupChildDir[] = "VARNOLT_BACKUP_CHILD_DIR";

// Row count and a checksum of every row of each table that holds data.
QMap<QString, QByteArray> fingerprint()
{
    // Maps each table to "<rows>:<sha256>". The separator byte after every column value keeps
    // neighbouring values from merging, so "ab","c" and "a","bc" hash differently.
    QMap<QString, QByteArray> out;
    for (const char* t : {"system", "ugyfelek", "cikktorzs", "mszkifej", "mktet", "nav_online_szamlak"}) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        // ORDER BY id keeps the hash independent of the order SQLite happens to return rows in.
        QSqlQuery q = Database::instance().exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY id").arg(QLatin1String(t)));
        int n = 0;
        while (q.next()) {
            ++n;
            for (int i = 0; i < q.record().count(); ++i)
                h.addData(q.value(i).toString().toUtf8() + '\x1f');
        }
        out.insert(QLatin1String(t), QByteArray::number(n) + ':' + h.result().toHex());
    }
    return out;
}

class BackupTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Each test works on its own copy of the script, so tests that rename or replace mentes.sh
        // leave the source tree alone.
        QFile::copy(QStringLiteral(VARNOLT_SOURCE_DIR "/scripts/mentes.sh"), path(QStringLiteral("mentes.sh")));
        auto& d = Database::instance();
        d.exec(QStringLiteral("INSERT INTO \"system\" (AKTEV, TULAJDONOS) VALUES ('2026', 'Próba Kft.')"));
        d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('V0001', 'Árvíztűrő Bt.')"));
        d.exec(QStringLiteral("INSERT INTO mszkifej (KOD, SZAMLFT) VALUES ('2026-00001', 1270)"));
        d.exec(QStringLiteral("INSERT INTO mktet (KOD, CIKKSZAM, KESZLET) VALUES ('2026-00001', 'C1', 1)"));
        // The restart after a successful restore is only counted, so tests can require exactly one
        // restart or none.
        Tfvisszatoltes::restarter() = [this] { ++restarts; };
    }
    void TearDown() override
    {
        // The chooser and restarter hooks and the settings are shared state returned by reference,
        // so they are reset here before the next test sets up.
        Tfvisszatoltes::restarter() = {};
        Tfvisszatoltes::chooser() = {};
        settings() = AppSettings{};
        DbTest::TearDown();
    }
    // Runs the restore window on an archive, as the user would.
    bool restoreThroughTheWindow(const QString& archive)
    {
        // The chooser hands over the archive in place of a file dialog. BitBtn1Click takes it and
        // bt_mentesClick runs the restore. If the restore leaves the database closed, it is
        // reopened from the working directory so the caller can read the tables.
        Tfvisszatoltes::chooser() = [archive](QWidget*, const QString&) { return archive; };
        Tfvisszatoltes w;
        w.BitBtn1Click();
        w.bt_mentesClick();
        if (!Database::instance().isOpen())
            db::Schema::openWorkingDatabase(dir->path());
        return w.restored();
    }
    QString makeArchive(const QString& name, const QStringList& tarArgs, const QString& cwd)
    {
        const QString archive = path(QStringLiteral("mentes/backup-%1.tar.xz").arg(name));
        QDir().mkpath(path(QStringLiteral("mentes")));
        QProcess p;
        p.setWorkingDirectory(cwd);
        // Members are named relative to cwd. -P keeps the names as given, a leading '..' included,
        // so an archive can name a path outside its folder.
        p.start(QStringLiteral("tar"), QStringList{QStringLiteral("-cJPf"), archive} + tarArgs);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return archive;
    }
    void writeHere(const QString& name, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    QByteArray readHere(const QString& name)
    {
        QFile f(path(name));
        // A missing file reads as "-", which no expected content equals.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
    }
    int restarts = 0;
};

TEST_F(BackupTest, RestoreGivesBackExactlyTheBackedUpDataAfterKeepingTheCurrentData)
{
    const auto before = fingerprint();
    // The fingerprint is taken before the backup, and three tables are changed afterwards, so a
    // match after the restore can only come from the archive.
    const auto saved = backup::makeBackup(QStringLiteral("m260310_1030_fpsz41x"), 60000);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();

    auto& d = Database::instance();
    d.exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES ('V0002', 'Új vevő')"));
    d.exec(QStringLiteral("UPDATE mszkifej SET SZAMLFT = 1"));
    d.exec(QStringLiteral("DELETE FROM mktet"));
    ASSERT_NE(fingerprint(), before);

    ASSERT_TRUE(restoreThroughTheWindow(saved.archive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Az adatok betöltése befejeződött. A programot ujra kell inditani."));
    // Exactly one archive of the data as it stood before the restore is left in mentes.
    EXPECT_EQ(QDir(path(QStringLiteral("mentes"))).entryList({QStringLiteral("backup-v*_visszatoltes_elott.tar.xz")}).size(), 1)
        << "the data of before the restore is kept";
}

TEST_F(BackupTest, MendedFault_ATamperedArchiveIsRefusedAndTheDataStays)
{
    // Builds one source for each refused archive: a member that climbs out with '..', a
    // non-database under the database's name, a database with a page overwritten, an archive with
    // only the exchange folder, a file that is no archive, no choice at all, and working-directory
    // layouts holding a symbolic link, a hard link, a FIFO, or a file the program does not keep.
    QDir work(dir->path());
    work.mkpath(QStringLiteral("kulso/belso"));
    QFile evil(work.filePath(QStringLiteral("kulso/gonosz.txt")));
    ASSERT_TRUE(evil.open(QIODevice::WriteOnly));
    evil.write("x");
    evil.close();
    QFile notDb(work.filePath(QStringLiteral("kulso/belso/szamla_fp_5_0_0_2020_utf8.db")));
    ASSERT_TRUE(notDb.open(QIODevice::WriteOnly));
    notDb.write("ez nem adatbázis");
    notDb.close();
    // A real database with a page overwritten in the middle.
    const QString corruptDir = work.filePath(QStringLiteral("serult"));
    work.mkpath(QStringLiteral("serult"));
    // 300 rows of 200 characters spread the copy over many pages, so overwriting 8192 bytes in its
    // middle hits data and not the file's tail. The rows are deleted from the live database again,
    // leaving the seeded contents.
    for (int i = 0; i < 300; ++i)
        Database::instance().exec(QStringLiteral("INSERT INTO ugyfelek (KOD, NEV1) VALUES (?, ?)"),
                                  {QString::number(i), QString(200, QLatin1Char('x'))});
    Database::instance().exec(QStringLiteral("VACUUM INTO ?"), {corruptDir + QStringLiteral("/szamla_fp_5_0_0_2020_utf8.db")});
    Database::instance().exec(QStringLiteral("DELETE FROM ugyfelek WHERE KOD <> 'V0001'"));
    {
        QFile f(corruptDir + QStringLiteral("/szamla_fp_5_0_0_2020_utf8.db"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write(QByteArray(8192, '\xA5'));
    }
    // A sound database of the program elsewhere, which links in an archive would bring in, and
    // folders laid out like a working directory whose members are not plain files.
    const QString elsewhere = work.filePath(QStringLiteral("kulso/masik.db"));
    Database::instance().exec(QStringLiteral("VACUUM INTO ?"), {elsewhere});
    // Makes a folder laid out like a working directory, with an xml_most subfolder and a sound
    // copy of the database. Each case then adds one irregular member to it.
    const auto layout = [&work, &elsewhere](const QString& name) {
        work.mkpath(name + QStringLiteral("/xml_most"));
        const QString d = work.filePath(name);
        EXPECT_TRUE(QFile::copy(elsewhere, d + QStringLiteral("/szamla_fp_5_0_0_2020_utf8.db")));
        return d;
    };
    const QString dbLink = work.filePath(QStringLiteral("dblink"));
    work.mkpath(QStringLiteral("dblink"));
    ASSERT_TRUE(QFile::link(elsewhere, dbLink + QStringLiteral("/szamla_fp_5_0_0_2020_utf8.db")));
    const QString folderLink = layout(QStringLiteral("mappalink"));
    // The layout's real xml_most is replaced by a symbolic link to kulso, so the archive carries
    // the folder itself as a link.
    QDir(folderLink).rmdir(QStringLiteral("xml_most"));
    ASSERT_TRUE(QFile::link(work.filePath(QStringLiteral("kulso")), folderLink + QStringLiteral("/xml_most")));
    const QString hardLink = layout(QStringLiteral("hardlink"));
    // ::link gives the database file a second name inside xml_most, which tar stores as a
    // hard-link member.
    ASSERT_EQ(::link(QFile::encodeName(hardLink + QStringLiteral("/szamla_fp_5_0_0_2020_utf8.db")).constData(),
                     QFile::encodeName(hardLink + QStringLiteral("/xml_most/masolat.db")).constData()),
              0);
    const QString fifo = layout(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo + QStringLiteral("/xml_most/cso")).constData(), 0600), 0);
    const QString stranger = layout(QStringLiteral("idegen"));
    QFile script(stranger + QStringLiteral("/indito.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    const QString noDb = work.filePath(QStringLiteral("nincsdb"));
    work.mkpath(QStringLiteral("nincsdb/xml_most"));

    const QStringList dbAndFolder{QStringLiteral("szamla_fp_5_0_0_2020_utf8.db"), QStringLiteral("xml_most")};
    const struct {
        QString archive;
        const char* says;
    } cases[] = {
        {makeArchive(QStringLiteral("kifele"),
                     {QStringLiteral("../gonosz.txt"), QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")},
                     work.filePath(QStringLiteral("kulso/belso"))),
         "kívülre"},
        {makeArchive(QStringLiteral("nemdb"),
                     {QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")},
                     work.filePath(QStringLiteral("kulso/belso"))),
         "sérült vagy nem"},
        {makeArchive(QStringLiteral("serult"), {QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")}, corruptDir), "sérült vagy nem"},
        {makeArchive(QStringLiteral("ures"), {QStringLiteral("xml_most")}, noDb), "nincs adatbázis"},
        {work.filePath(QStringLiteral("kulso/gonosz.txt")), "nem a program adatmentése"},
        {QString(), "Nincs kiválasztott mentés."},
        // The database member a link to another database: that file would be opened and written.
        {makeArchive(QStringLiteral("dblink"), {QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")}, dbLink), "szimbolikus link"},
        // The exchange folder a link: it would replace the real folder with a way out of it.
        {makeArchive(QStringLiteral("mappalink"), dbAndFolder, folderLink), "szimbolikus link"},
        {makeArchive(QStringLiteral("hardlink"), dbAndFolder, hardLink), "kemény link"},
        {makeArchive(QStringLiteral("fifo"), dbAndFolder, fifo), "FIFO"},
        {makeArchive(QStringLiteral("idegen"), dbAndFolder + QStringList{QStringLiteral("indito.sh")}, stranger),
         "nem a program adatai közül való"},
    };
    // A file in the live exchange folder. Every refused restore must leave it as the folder's only
    // entry.
    work.mkpath(QStringLiteral("xml_most"));
    QFile exchange(work.filePath(QStringLiteral("xml_most/valasz.xml")));
    ASSERT_TRUE(exchange.open(QIODevice::WriteOnly));
    exchange.write("<valasz/>");
    exchange.close();
    const auto before = fingerprint();
    for (const auto& c : cases) {
        dialogs.shown.clear();
        EXPECT_FALSE(restoreThroughTheWindow(c.archive)) << c.archive.toStdString();
        ASSERT_EQ(dialogs.shown.size(), 1) << c.archive.toStdString();
        EXPECT_TRUE(dialogs.shown.at(0).contains(QString::fromUtf8(c.says))) << dialogs.shown.at(0).toStdString();
        EXPECT_EQ(fingerprint(), before) << c.archive.toStdString();
        // After each refusal the database is still a regular file and xml_most a real folder
        // holding only valasz.xml. QDir::System makes FIFOs and sockets count as entries too.
        EXPECT_FALSE(QFileInfo(path(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db"))).isSymLink());
        const QFileInfo folder(path(QStringLiteral("xml_most")));
        EXPECT_TRUE(folder.isDir() && !folder.isSymLink()) << c.archive.toStdString();
        EXPECT_EQ(QDir(folder.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("valasz.xml")});
    }
    // The file named by the '..' member must not appear in the working directory.
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("gonosz.txt"))));
    // No refused archive led to a pre-restore backup, and no .check-* or .restore-* scratch entry
    // is left in mentes or in the working directory.
    EXPECT_TRUE(QDir(path(QStringLiteral("mentes"))).entryList({QStringLiteral("*_visszatoltes_elott*")}).isEmpty())
        << "a refused archive is refused before anything is done";
    for (const QString& in : {path(QStringLiteral("mentes")), dir->path()})
        EXPECT_TRUE(QDir(in)
                        .entryList({QStringLiteral(".check-*"), QStringLiteral(".restore-*")}, QDir::AllEntries | QDir::Hidden)
                        .isEmpty())
            << in.toStdString();
    EXPECT_EQ(restarts, 0);
}

// A checksum of a file or of a whole folder: names, kinds and contents, hidden files included.
QByteArray treeSum(const QString& path)
{
    // Each entry adds its relative name, a kind letter (L for a link, D for a folder, F otherwise)
    // and, for regular files that are not links, their contents. Links are never followed, so a
    // link put in place of its target changes the sum.
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto add = [&h](const QFileInfo& fi, const QString& name) {
        h.addData(name.toUtf8() + (fi.isSymLink() ? "L" : fi.isDir() ? "D" : "F") + '\0');
        QFile f(fi.filePath());
        if (!fi.isSymLink() && fi.isFile() && f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    };
    const QFileInfo top(path);
    // A missing path gives a fixed marker, so a file that vanishes still changes the result.
    if (!top.exists())
        return "missing";
    add(top, QString());
    QStringList names;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    // Sorted so the sum does not depend on the order QDirIterator walks the tree.
    names.sort();
    for (const QString& n : names)
        add(QFileInfo(n), n.mid(path.size()));
    return h.result().toHex();
}

// Writes a crafted archive with Python's tarfile (tests/support/hostile_archive.py) around a
// copy of the current database (or the database `database`), as "backup-<name>.tar.xz" (the
// kind's name unless given).
QString craftedArchive(const QString& workDir, const QString& kind, const QStringList& env = {}, const QString& database = {},
                       const QString& name = {})
{
    const QDir work(workDir);
    QString db = database;
    // Without a given database, the current one is copied once with VACUUM INTO and reused by
    // every later call in the same directory. Data changed after the first call does not reach
    // later archives.
    if (db.isEmpty()) {
        db = work.filePath(QStringLiteral("craft-source.db"));
        if (!QFileInfo::exists(db))
            Database::instance().exec(QStringLiteral("VACUUM INTO ?"), {db});
    }
    const QString archive = work.filePath(QStringLiteral("mentes/backup-%1.tar.xz").arg(name.isEmpty() ? kind : name));
    QDir().mkpath(work.filePath(QStringLiteral("mentes")));
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Each "KEY=value" entry becomes an environment variable for the helper. section with start 1
    // and no end keeps everything after the first '=', so a value may contain '=' itself.
    for (const QString& kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral("python3"),
            {QStringLiteral(VARNOLT_SOURCE_DIR "/tests/support/hostile_archive.py"), kind, archive, db});
    // Up to two minutes, since some crafted kinds are large or hold many members.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return archive;
}

TEST_F(BackupTest, MendedFault_HostileArchivesAreRefusedBeforeTheCurrentDataIsTouched)
{
    QDir work(dir->path());
    work.mkpath(QStringLiteral("xml_most/2026-00001BSZ"));
    QFile exchange(work.filePath(QStringLiteral("xml_most/2026-00001BSZ/manageinvoice.xml")));
    ASSERT_TRUE(exchange.open(QIODevice::WriteOnly));
    exchange.write("<manageInvoiceRequest/>");
    exchange.close();
    // Each row names a helper kind and a piece of the expected refusal. freeBytes, when not -1,
    // replaces the disk-space probe for that row only, so the big archive meets a disk with 80 MB
    // free.
    const struct {
        const char* kind;
        const char* says;
        qint64 freeBytes; // the free space the check is told of; -1: the disk's own
    } cases[] = {
        // GNU tar would write the damaged file over the database, the stream reader saw an exchange file.
        {"pax-then-long", "két különböző néven", -1},
        {"long-then-pax", "két különböző néven", -1},
        {"sparse", "ritka (sparse) fájl", -1},
        {"many", "legfeljebb", -1},
        {"big", "de a lemezen csak 80 MB szabad", qint64(80) << 20},
        {"db-slash", "mappaként szerepel", -1},
        {"db-folder", "mappaként szerepel", -1},
    };
    QStringList archives;
    for (const auto& c : cases)
        archives << craftedArchive(dir->path(), QLatin1String(c.kind));
    // Checksums of the database, the exchange folder and the backup folder. They are taken after
    // all archives are written, so the crafted archives are part of the mentes sum.
    const QByteArray dbSum = treeSum(path(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")));
    const QByteArray exchangeSum = treeSum(path(QStringLiteral("xml_most")));
    const QByteArray backupsSum = treeSum(path(QStringLiteral("mentes")));
    const auto before = fingerprint();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.kind);
        const qint64 freeBytes = c.freeBytes;
        if (freeBytes >= 0)
            platform::setBytesAvailableProbe([freeBytes](const QString&) { return freeBytes; });
        dialogs.shown.clear();
        EXPECT_FALSE(restoreThroughTheWindow(archives.at(int(i))));
        // The probe is reset before the assertions, so a failing ASSERT cannot leave the fake free
        // space in place for the following rows.
        platform::setBytesAvailableProbe({});
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.at(0).contains(QString::fromUtf8(c.says))) << dialogs.shown.at(0).toStdString();
        EXPECT_TRUE(dialogs.shown.at(0).startsWith(QStringLiteral("A mentés nem tölthető vissza: ")))
            << dialogs.shown.at(0).toStdString();
        EXPECT_EQ(treeSum(path(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db"))), dbSum);
        EXPECT_EQ(treeSum(path(QStringLiteral("xml_most"))), exchangeSum);
        EXPECT_EQ(treeSum(path(QStringLiteral("mentes"))), backupsSum) << "no backup made, nothing left behind";
        EXPECT_EQ(fingerprint(), before);
    }
    EXPECT_EQ(restarts, 0);
}

TEST_F(BackupTest, ArchivesNamingTheirMembersByPaxHeadersOrGnuLongNamesRestore)
{
    const auto before = fingerprint();
    for (const char* kind : {"pax-names", "long-names"}) {
        SCOPED_TRACE(kind);
        const QString archive = craftedArchive(dir->path(), QLatin1String(kind));
        // ugyfelek is emptied before each restore, so the fingerprint matches only if the
        // archive's database was put in place. The exchange file sits under a 120-character folder
        // name, longer than the 100-byte name field of a plain tar header.
        Database::instance().exec(QStringLiteral("DELETE FROM ugyfelek"));
        dialogs.shown.clear();
        ASSERT_TRUE(restoreThroughTheWindow(archive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(fingerprint(), before);
        QFile answer(path(QStringLiteral("xml_most/") + QString(120, QLatin1Char('b')) + QStringLiteral("/valasz.xml")));
        ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
        EXPECT_EQ(answer.readAll(), QByteArray("<valasz/>"));
    }
}

// Puts a script in front of the real "mentes.sh": `before` runs first, then the real script with the
// same arguments.
void wrapBackupScript(const QString& workDir, const char* before)
{
    // The real script is renamed and the new mentes.sh runs `before` first. It then execs the real
    // script, so the process the program waits for ends with the real script's exit status.
    const QDir d(workDir);
    QFile::rename(d.filePath(QStringLiteral("mentes.sh")), d.filePath(QStringLiteral("mentes-valodi.sh")));
    QFile f(d.filePath(QStringLiteral("mentes.sh")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.write("exec sh ./mentes-valodi.sh \"$@\"\n");
}

// The script behind one that changes what tar unpacked (in "$3/uj") with "ront.sh" before the
// program looks at it: the tree itself is checked, not a second reading of the archive.
void unpackThenTamper(const QString& workDir)
{
    // For the unpack step the real script runs first, and its failure is passed on. ront.sh then
    // runs inside the unpacked tree and the wrapper reports success, so only the program's own
    // check of the tree can stop the restore.
    wrapBackupScript(workDir,
                     "if [ \"$2\" = unpack ]; then\n"
                     "  sh ./mentes-valodi.sh \"$@\" || exit $?\n"
                     "  cd \"$3/uj\" && sh ../../ront.sh\n"
                     "  exit 0\n"
                     "fi\n");
}

TEST_F(BackupTest, MendedFault_WhatTarUnpackedIsCheckedItselfBeforeAnythingIsReplaced)
{
    QDir work(dir->path());
    work.mkpath(QStringLiteral("xml_most/2026-00001BSZ"));
    QFile exchange(work.filePath(QStringLiteral("xml_most/2026-00001BSZ/manageinvoice.xml")));
    ASSERT_TRUE(exchange.open(QIODevice::WriteOnly));
    exchange.write("<manageInvoiceRequest/>");
    exchange.close();
    // The archive is made before the script is wrapped, so the archive itself is sound and every
    // refusal below comes from the altered tree.
    const auto saved = backup::makeBackup(QStringLiteral("m260310_1030_fpsz41x"), 60000);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    unpackThenTamper(dir->path());
    // Databases to swap in: one damaged, one without the program's tables, one of a later edition.
    const QString damaged = work.filePath(QStringLiteral("serult.db"));
    Database::instance().exec(QStringLiteral("VACUUM INTO ?"), {damaged});
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write(QByteArray(8192, '\xA5'));
    }
    const QString newer = work.filePath(QStringLiteral("ujabb.db"));
    Database::instance().exec(QStringLiteral("VACUUM INTO ?"), {newer});
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ujabb"));
        other.setDatabaseName(newer);
        ASSERT_TRUE(other.open());
        // The copy gets user_version 99 and an extra table. The separate file gets only a
        // single-column system table.
        QSqlQuery(other).exec(QStringLiteral("PRAGMA user_version = 99"));
        QSqlQuery(other).exec(QStringLiteral("CREATE TABLE idegen (x)"));
        other.close();
    }
    // Each named connection is removed only after its QSqlDatabase handle has left scope; Qt warns
    // when a connection still in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("ujabb"));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("idegen"));
        other.setDatabaseName(work.filePath(QStringLiteral("idegen.db")));
        ASSERT_TRUE(other.open());
        QSqlQuery(other).exec(QStringLiteral("CREATE TABLE system (id)"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("idegen"));
    const QString db = QStringLiteral("szamla_fp_5_0_0_2020_utf8.db");
    // Each ront.sh line runs inside the unpacked tree. The lines make a link to /etc or two levels
    // up, a hard link beside the database, a FIFO or a stray file, or they swap in one of the
    // three databases above or a folder in the database's place.
    const struct {
        const char* tamper;
        const char* says;
    } cases[] = {
        {"ln -s /etc/passwd xml_most/jelszo", "szimbolikus link"},
        {"ln szamla_fp_5_0_0_2020_utf8.db xml_most/masolat.db", "kemény link"},
        {"mkfifo xml_most/cso", "FIFO"},
        {"echo x > indito.sh", "nem a program adatai közül való"},
        {"mkdir -p xml_most/a && ln -s ../.. xml_most/a/fel", "szimbolikus link"},
        {"cp ../../serult.db szamla_fp_5_0_0_2020_utf8.db", "sérült vagy nem"},
        {"cp ../../idegen.db szamla_fp_5_0_0_2020_utf8.db", "sérült vagy nem"},
        {"cp ../../ujabb.db szamla_fp_5_0_0_2020_utf8.db", "újabb változata"},
        {"rm szamla_fp_5_0_0_2020_utf8.db && mkdir szamla_fp_5_0_0_2020_utf8.db", "mappaként szerepel"},
    };
    const QByteArray dbSum = treeSum(path(db));
    const QByteArray exchangeSum = treeSum(path(QStringLiteral("xml_most")));
    const QByteArray backupsSum = treeSum(path(QStringLiteral("mentes")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tamper);
        QFile script(path(QStringLiteral("ront.sh")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QByteArray(c.tamper) + '\n');
        script.close();
        dialogs.shown.clear();
        EXPECT_FALSE(restoreThroughTheWindow(saved.archive));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.at(0).contains(QString::fromUtf8(c.says))) << dialogs.shown.at(0).toStdString();
        EXPECT_EQ(treeSum(path(db)), dbSum);
        EXPECT_EQ(treeSum(path(QStringLiteral("xml_most"))), exchangeSum);
        EXPECT_EQ(treeSum(path(QStringLiteral("mentes"))), backupsSum) << "no backup made, nothing left behind";
    }
    // Untouched, the same archive restores.
    QFile::remove(path(QStringLiteral("ront.sh")));
    // An empty ront.sh leaves the tree as tar wrote it. The wrapped script alone therefore lets
    // the restore through, and the refusals above came from the edits.
    QFile none(path(QStringLiteral("ront.sh")));
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.close();
    dialogs.shown.clear();
    EXPECT_TRUE(restoreThroughTheWindow(saved.archive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
}

// The cause of a failed tar, as the failure box names it: a full disk, and tar's own message even
// where xz's notice of its threads comes first (it does on more than four cores).
TEST_F(BackupTest, MendedFault_TarsOwnCauseIsNamedWhenABackupOrRestoreFails)
{
    const auto saved = backup::makeBackup(QStringLiteral("m260310_1030_fpsz41x"), 60000);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    const struct {
        const char* said; // what the stand-in tar writes, as GNU tar and xz say it
        const char* cause;
    } cases[] = {
        {"echo 'tar: xml_most/a.xml: Cannot write: No space left on device' >&2\n", "betelt a lemez"},
        {"echo 'xz: Reduced the number of threads from 8 to 4 to not exceed the memory usage limit of 80 MiB' >&2\n"
         "echo 'tar: xml_most/2026: Cannot open: Permission denied' >&2\n"
         "echo 'tar: Exiting with failure status due to previous errors' >&2\n",
         "a tar program hibával állt le (tar: xml_most/2026: Cannot open: Permission denied)"},
    };
    // A fake tar placed first on PATH prints the given lines to stderr and exits with 2. Both the
    // restore and a quick backup fail through it, so both messages are checked for the cause.
    const QString bin = path(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QByteArray pathBefore = qgetenv("PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        QFile tar(bin + QStringLiteral("/tar"));
        ASSERT_TRUE(tar.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tar.write(QByteArray("#!/bin/sh\n") + c.said + "exit 2\n");
        tar.close();
        tar.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin) + ':' + pathBefore);
        dialogs.shown.clear();
        EXPECT_FALSE(restoreThroughTheWindow(saved.archive));
        backup_commands::quickBackup(nullptr);
        // PATH is restored before the assertions, so a failing ASSERT cannot leave the fake tar in
        // force.
        qputenv("PATH", pathBefore);
        ASSERT_EQ(dialogs.shown.size(), 2);
        const QString cause = QString::fromUtf8(c.cause);
        EXPECT_TRUE(dialogs.shown.at(0).startsWith(QStringLiteral("A mentés nem bontható ki: ") + cause))
            << dialogs.shown.at(0).toStdString();
        EXPECT_TRUE(dialogs.shown.at(1).startsWith(QStringLiteral("Az adatmentés nem sikerült: ") + cause))
            << dialogs.shown.at(1).toStdString();
        // No message may contain "Ismeretlen", the script's "mentes.sh:" prefix, or a line from
        // xz.
        for (const QString& shown : dialogs.shown) {
            EXPECT_FALSE(shown.contains(QStringLiteral("Ismeretlen"))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("mentes.sh:"))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("xz:"))) << shown.toStdString();
        }
    }
}

TEST_F(BackupTest, MendedFault_ADatabaseTheStartWouldNotTakeIsNotRestored)
{
    writeHere(QStringLiteral("xml_most/valasz.xml"), "<valasz/>");
    QStringList archives;
    // Each variant is a copy of the current database changed by that entry's statements and
    // wrapped by the helper's plain kind under its own name, so the archives differ only in their
    // database.
    for (int i = 0; i < foreignDatabases().size(); ++i) {
        const QString variant = path(QStringLiteral("valtozat%1.db").arg(i));
        copyDatabaseChanged(variant, foreignDatabases().at(i).statements);
        archives << craftedArchive(dir->path(), QStringLiteral("plain"), {}, variant, QStringLiteral("valtozat%1").arg(i));
    }
    const QByteArray dbSum = treeSum(path(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")));
    const QByteArray exchangeSum = treeSum(path(QStringLiteral("xml_most")));
    const QByteArray backupsSum = treeSum(path(QStringLiteral("mentes")));
    for (int i = 0; i < foreignDatabases().size(); ++i) {
        const ForeignDatabase& f = foreignDatabases().at(i);
        SCOPED_TRACE(f.name);
        dialogs.shown.clear();
        EXPECT_FALSE(restoreThroughTheWindow(archives.at(i)));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown.at(0).startsWith(QStringLiteral("A mentés"))) << dialogs.shown.at(0).toStdString();
        EXPECT_TRUE(dialogs.shown.at(0).contains(QString::fromUtf8(f.says))) << dialogs.shown.at(0).toStdString();
        EXPECT_EQ(treeSum(path(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db"))), dbSum);
        EXPECT_EQ(treeSum(path(QStringLiteral("xml_most"))), exchangeSum);
        EXPECT_EQ(treeSum(path(QStringLiteral("mentes"))), backupsSum) << "no backup made, nothing left behind";
    }
    EXPECT_EQ(restarts, 0);
}

// The modes an archive carries are not what is put in place: a folder no one may read would fail
// every later backup, and every restore after it, since a restore first saves the current data.
TEST_F(BackupTest, MendedFault_WhatARestorePutsInPlaceIsTheUsersToReadAndWrite)
{
    const QString archive = craftedArchive(dir->path(), QStringLiteral("modes"));
    ASSERT_TRUE(restoreThroughTheWindow(archive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    // lstat reports a link's own mode rather than its target's. The owner must be the effective
    // user, and only the permission bits are compared.
    const auto modeOf = [](const QString& file) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        EXPECT_EQ(st.st_uid, ::geteuid()) << file.toStdString();
        return st.st_mode & 07777;
    };
    // Files come out 0600 and folders 0700, whatever modes the crafted archive gave them.
    EXPECT_EQ(modeOf(path(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db"))), mode_t(0600));
    EXPECT_EQ(modeOf(path(QStringLiteral("xml_most"))), mode_t(0700));
    EXPECT_EQ(modeOf(path(QStringLiteral("xml_most/2026-00001BSZ"))), mode_t(0700));
    EXPECT_EQ(modeOf(path(QStringLiteral("xml_most/2026-00001BSZ/valasz.xml"))), mode_t(0600));
    // A later backup and a restore of it, which first saves the current data, must both succeed
    // over what was put in place.
    const auto again = backup::makeBackup(QStringLiteral("utana"), 60000);
    EXPECT_TRUE(again.ok) << again.error.toStdString();
    dialogs.shown.clear();
    EXPECT_TRUE(restoreThroughTheWindow(again.archive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
}

// Everything the backup holds comes back: "online.conf" decides which service the invoices go to.
// The invoice-data schema and its licence notice stay the program's.
TEST_F(BackupTest, MendedFault_ARestorePutsBackTheSmallFilesAndKeepsTheProgramsSchema)
{
    // The shipped schema and licence are placed in the exchange folder before the restore.
    // Afterwards they must still match the shipped files byte for byte.
    const QString shipped = QStringLiteral(VARNOLT_SOURCE_DIR "/templates/xml_most/");
    QDir().mkpath(path(QStringLiteral("xml_most")));
    for (const char* f : {"invoicedata.xsd", "LICENCE.md"})
        ASSERT_TRUE(QFile::copy(shipped + QLatin1String(f), path(QStringLiteral("xml_most/")) + QLatin1String(f)));
    writeHere(QStringLiteral("szoftver.ini"), "jelenlegi");
    writeHere(QStringLiteral("logo.jpg"), "jelenlegi");
    // nav_kornyezet_eles is false before the restore and must be true after it, from the restored
    // files.
    ASSERT_FALSE(startup::nav_kornyezet_eles());
    const QString archive = craftedArchive(dir->path(), QStringLiteral("whole"));
    ASSERT_TRUE(restoreThroughTheWindow(archive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    // Each small file in the archive holds its own name as content, so the matches show that the
    // files written above were replaced.
    for (const char* f : {"szoftver.ini", "online.conf", "logo.jpg"})
        EXPECT_EQ(readHere(QLatin1String(f)), QByteArray(f));
    EXPECT_TRUE(startup::nav_kornyezet_eles()) << "the archive's production switch";
    EXPECT_EQ(readHere(QStringLiteral("xml_most/2026-00001BSZ/valasz.xml")), QByteArray("<valasz/>"));
    for (const char* f : {"invoicedata.xsd", "LICENCE.md"}) {
        QFile own(shipped + QLatin1String(f));
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        EXPECT_EQ(readHere(QStringLiteral("xml_most/") + QLatin1String(f)), own.readAll()) << f;
    }
    for (const QString& in : {path(QStringLiteral("mentes")), dir->path()})
        EXPECT_TRUE(QDir(in).entryList({QStringLiteral(".restore-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(BackupTest, RestoreWindowLeftWithoutChoosingChangesNothing)
{
    Tfvisszatoltes::chooser() = [](QWidget*, const QString&) { return QString(); };
    Tfvisszatoltes w;
    // The backup-folder field starts at mentes under the working directory. An empty choice
    // followed by button1Click ends without a restore, and the database stays open.
    EXPECT_EQ(w.form()->edmenteskonyvtar->text(), platform::workPath(QStringLiteral("mentes")));
    w.BitBtn1Click();
    w.button1Click();
    EXPECT_FALSE(w.restored());
    EXPECT_TRUE(Database::instance().isOpen());
}

TEST_F(BackupTest, ExitBackupIsMadeOnceADayAndTheQuickBackupHasItsOwnName)
{
    // The first exit backup writes its archive without any message. The archive is then
    // overwritten with a marker, so a second exit backup that wrote again would show by replacing
    // it.
    backup_commands::exitBackup(nullptr);
    const QString exitArchive = backup::archivePath(QStringLiteral("A260310_fpsz50x"));
    ASSERT_TRUE(QFile::exists(exitArchive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "no message at exit";
    {
        QFile f(exitArchive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mark");
    }
    backup_commands::exitBackup(nullptr);
    QFile f(exitArchive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mark")) << "the second exit of the day makes no backup";

    backup_commands::quickBackup(nullptr);
    EXPECT_TRUE(QFile::exists(backup::archivePath(QStringLiteral("A260310_fpsz41x"))));
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The quick backup has its own name and reports it after a carriage return. mentes_fut is
    // cleared once it is done.
    EXPECT_EQ(dialogs.shown.at(0), QStringLiteral("Az automatikus adatmentés elkészült.\rA260310_fpsz41x"));
    EXPECT_FALSE(settings().mentes_fut);
}

// The real script behind one that first writes tar-like progress lines, slowly.
void slowBackupScript(const QString& workDir)
{
    // Six progress lines, 0.15 s apart, are appended to the snapshot's haladas file before the
    // real backup runs. This gives the busy window about 0.9 s of script time to show.
    wrapBackupScript(workDir,
                     "if [ \"$2\" = backup ]; then\n"
                     "  for n in 1 2 3 4 5 6; do echo \"tar: $n\" >> \"mentes/.snapshot-$1/haladas\"; sleep 0.15; done\n"
                     "fi\n");
}

// Paints and bar positions of the busy window while a command runs.
class BusyWatch : public QObject {
public:
    // Counts paint events of the busy window through an event filter and collects each distinct
    // value its progress bar takes.
    explicit BusyWatch(Tdolgozom* w) : w_(w)
    {
        w->installEventFilter(this);
        connect(w->hol_tartok(), &QProgressBar::valueChanged, this, [this](int v) { positions.insert(v); });
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == w_ && e->type() == QEvent::Paint)
            ++paints;
        // Passes every event on, so watching does not change what the window does.
        return QObject::eventFilter(o, e);
    }
    Tdolgozom* w_;
    int paints = 0;
    QSet<int> positions;
};

TEST_F(BackupTest, MendedFault_TheWindowLivesDuringABackupAndRefusesASecondCommand)
{
    slowBackupScript(dir->path());
    QWidget mainWindow;
    mainWindow.show();
    Tdolgozom busy(&mainWindow);
    // dolgozom is the global busy window the commands use. It points at this one for the run and
    // is cleared afterwards.
    dolgozom = &busy;
    BusyWatch watch(&busy);
    QStringList texts;
    bool modal = false, stillShown = false;
    QTimer during;
    during.setInterval(200);
    // Every 200 ms, inside the backup's own event loop, the timer records the busy text and
    // whether the busy window is the active modal one.
    QObject::connect(&during, &QTimer::timeout, [&] {
        texts << busy.mitcsinalok()->text();
        modal = modal || QApplication::activeModalWidget() == &busy;
        // On the second tick, every way to end or hide the window is tried. The nested quickBackup
        // must be refused with a message, and the window must still be visible afterwards.
        if (texts.size() == 2) {
            // A second command, the window's own close (Escape, the title bar) and another user
            // of the busy window (a send of the scheduler) ending its own work, meanwhile.
            backup_commands::quickBackup(&mainWindow);
            busy.reject();
            busy.close();
            busy.showText(QStringLiteral("Beküldés"));
            busy.showText({});
            busy.finish();
            stillShown = busy.isVisible();
        }
    });
    during.start();
    backup_commands::quickBackup(&mainWindow);
    during.stop();
    dolgozom = nullptr;

    // Two messages, in order: the refusal of the nested command, then the completion message of
    // the outer backup.
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.shown.at(0), QStringLiteral("Egy adatmentés vagy visszatöltés már folyamatban van; várja meg a végét."));
    EXPECT_EQ(dialogs.shown.at(1), QStringLiteral("Az automatikus adatmentés elkészült.\rA260310_fpsz41x"));
    EXPECT_TRUE(modal) << "the busy window is over the whole program";
    EXPECT_TRUE(stillShown) << "it cannot be closed while the backup works";
    EXPECT_FALSE(busy.isVisible());
    EXPECT_GE(watch.paints, 3) << "the window is repainted while the script runs";
    EXPECT_GE(watch.positions.size(), 3) << "the bar moves";
    ASSERT_GE(texts.size(), 3);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Adatmentés: A260310_fpsz41x (0 mp)"))) << texts.first().toStdString();
    EXPECT_TRUE(QFile::exists(backup::archivePath(QStringLiteral("A260310_fpsz41x"))));

    // The exit backup says it saves before the program ends.
    texts.clear();
    dolgozom = &busy;
    // One reading 300 ms into the exit backup checks its own heading and archive name.
    QTimer::singleShot(300, [&] { texts << busy.mitcsinalok()->text(); });
    backup_commands::exitBackup(&mainWindow);
    dolgozom = nullptr;
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.at(0).startsWith(QStringLiteral("Kilépés előtti adatmentés: A260310_fpsz50x")))
        << texts.at(0).toStdString();
    EXPECT_TRUE(QFile::exists(backup::archivePath(QStringLiteral("A260310_fpsz50x"))));
}

TEST_F(BackupTest, LeftoversOfAKilledBackupGoAtTheNextBackupUnlessTheirScriptStillRuns)
{
    QDir m(path(QStringLiteral("mentes")));
    // Leftovers of a killed run: four scratch folders, each holding a database, and two partial
    // archives.
    for (const char* d : {".snapshot-regi", ".snapshot-fut", ".restore-abc123", ".check-xyz789"}) {
        m.mkpath(QLatin1String(d));
        QFile f(m.filePath(QLatin1String(d) + QStringLiteral("/szamla_fp_5_0_0_2020_utf8.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
    }
    for (const char* f : {"backup-regi.tar.xz.part", "backup-fut.tar.xz.part"}) {
        QFile part(m.filePath(QLatin1String(f)));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    }
    // A script still archiving "fut" holds the lock of its snapshot.
    auto running = backup::FileLock::tryTake(m.filePath(QStringLiteral(".snapshot-fut")));
    ASSERT_NE(running, nullptr);

    ASSERT_TRUE(backup::makeBackup(QStringLiteral("uj"), 60000).ok);
    const QStringList left = m.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Only the locked snapshot and its partial archive survive, beside the new archive. entryList
    // sorts by name by default, so the order is fixed.
    EXPECT_EQ(left,
              (QStringList{QStringLiteral(".snapshot-fut"),
                           QStringLiteral("backup-fut.tar.xz.part"),
                           QStringLiteral("backup-uj.tar.xz")}));
    EXPECT_TRUE(QFile::exists(m.filePath(QStringLiteral(".snapshot-fut/szamla_fp_5_0_0_2020_utf8.db"))));

    // Its name cannot be used again meanwhile; once the script has ended it is a leftover too.
    const auto again = backup::makeBackup(QStringLiteral("fut"), 60000);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.error.contains(QStringLiteral("még dolgozik"))) << again.error.toStdString();
    EXPECT_TRUE(QFile::exists(m.filePath(QStringLiteral(".snapshot-fut/szamla_fp_5_0_0_2020_utf8.db"))));
    running.reset();
    ASSERT_TRUE(backup::makeBackup(QStringLiteral("fut"), 60000).ok);
    EXPECT_EQ(m.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("backup-fut.tar.xz"), QStringLiteral("backup-uj.tar.xz")}));
}

TEST_F(BackupTest, AnArchiveOfTheEarlierScriptIsRestored)
{
    // As the script made them before: plain `tar -cJf` at xz's default preset, with the
    // exchange folder and the small files of the working directory.
    const auto before = fingerprint();
    // A plain tar of the database, the exchange folder and szoftver.ini, made inside regi. Each
    // file holds its own path as content.
    QDir work(dir->path());
    work.mkpath(QStringLiteral("regi/xml_most/2026"));
    Database::instance().exec(QStringLiteral("VACUUM INTO ?"),
                              {work.filePath(QStringLiteral("regi/szamla_fp_5_0_0_2020_utf8.db"))});
    for (const char* f : {"regi/xml_most/2026/valasz.xml", "regi/szoftver.ini"}) {
        QFile file(work.filePath(QLatin1String(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f);
    }
    const QString archive =
        makeArchive(QStringLiteral("m250101_0900_fpsz41x"),
                    {QStringLiteral("szamla_fp_5_0_0_2020_utf8.db"), QStringLiteral("xml_most"), QStringLiteral("szoftver.ini")},
                    work.filePath(QStringLiteral("regi")));
    // Rows are deleted first, so the fingerprint matches only if the archive's database replaced
    // the live one.
    Database::instance().exec(QStringLiteral("DELETE FROM ugyfelek"));
    ASSERT_TRUE(restoreThroughTheWindow(archive)) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fingerprint(), before);
    QFile answer(path(QStringLiteral("xml_most/2026/valasz.xml")));
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    EXPECT_EQ(answer.readAll(), QByteArray("regi/xml_most/2026/valasz.xml"));
}

TEST_F(BackupTest, MendedFault_AFailedBackupIsReportedNotAnnouncedAsDone)
{
    // mentes.sh is replaced by a script that only exits with 4. The quick backup must report the
    // failure rather than the completion message.
    QFile::remove(path(QStringLiteral("mentes.sh")));
    QFile script(path(QStringLiteral("mentes.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("exit 4\n");
    script.close();
    backup_commands::quickBackup(nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.at(0).startsWith(QStringLiteral("Az adatmentés nem sikerült")))
        << dialogs.shown.at(0).toStdString();
}

TEST_F(BackupTest, BackupHoldsOnlyCommittedWork)
{
    // Another writer is in the middle of saving an invoice: header written, items not yet.
    const QString conn = QStringLiteral("masik_iro");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        other.setDatabaseName(Database::instance().path());
        ASSERT_TRUE(other.open());
        // A second connection holds an open write transaction with one uncommitted header row
        // while the backup runs.
        ASSERT_TRUE(other.transaction());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO mszkifej (KOD) VALUES ('2026-00002')")));
        const auto saved = backup::makeBackup(QStringLiteral("kozben"), 60000);
        ASSERT_TRUE(saved.ok) << saved.error.toStdString();
        // After the rollback, the archive is unpacked with tar. Its database must hold only the
        // one seeded mszkifej row.
        other.rollback();
        other.close();
        QDir out(path(QStringLiteral("ki")));
        out.mkpath(QStringLiteral("."));
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("tar"), {QStringLiteral("-xJf"), saved.archive, QStringLiteral("-C"), out.path()}),
            0);
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn + QStringLiteral("2"));
        copy.setDatabaseName(out.filePath(QStringLiteral("szamla_fp_5_0_0_2020_utf8.db")));
        ASSERT_TRUE(copy.open());
        QSqlQuery c(copy);
        ASSERT_TRUE(c.exec(QStringLiteral("SELECT COUNT(*) FROM mszkifej")) && c.next());
        EXPECT_EQ(c.value(0).toInt(), 1) << "the unfinished invoice is not in the backup";
        copy.close();
    }
    QSqlDatabase::removeDatabase(conn);
    QSqlDatabase::removeDatabase(conn + QStringLiteral("2"));
}

TEST(BackupChild, BackUpUntilKilled)
{
    // Runs only when the parent sets the variable. It opens the given directory and backs up under
    // three rotating names until it is killed.
    const QString d = qEnvironmentVariable(kBackupChildDir);
    if (d.isEmpty())
        GTEST_SKIP() << "runs as the child process of KilledDuringABackupTheDatabaseStaysIntact";
    platform::setWorkDir(d);
    db::Schema::openWorkingDatabase(d);
    for (int i = 0;; ++i)
        backup::makeBackup(QStringLiteral("hurok%1").arg(i % 3), 60000);
}

TEST_F(BackupTest, KilledDuringABackupTheDatabaseStaysIntact)
{
    auto& d = Database::instance();
    // 20000 rows of 100 characters, written in one transaction, make each backup of the database
    // take long enough to be caught midway.
    db::Transaction t;
    for (int i = 0; i < 20000; ++i)
        d.exec(QStringLiteral("INSERT INTO cikktorzs (KOD, NEV) VALUES (?, ?)"),
               {QString::number(i), QString(100, QLatin1Char('c'))});
    t.commit();
    const auto before = fingerprint();
    // Closed before the child starts, so the child is the only process using the file while it
    // runs.
    d.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kBackupChildDir), dir->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child is this same test binary, filtered to BackupChild.BackUpUntilKilled and run with
    // the offscreen Qt platform.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BackupChild.BackUpUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QThread::msleep(1500);
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));

    db::Schema::openWorkingDatabase(dir->path());
    // After reopening, SQLite's integrity check must pass and every table must match its state
    // before the kill.
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(fingerprint(), before);

    // What the killed backup left goes with the next backup, once a script that may still
    // archive its snapshot has ended.
    const QDir m(path(QStringLiteral("mentes")));
    const auto snapshots = [&m] { return m.entryList({QStringLiteral(".snapshot-*")}, QDir::Dirs | QDir::Hidden); };
    QElapsedTimer waited;
    waited.start();
    // A script the child started may outlive it. The loop waits up to 60 s while any snapshot
    // folder's lock is still held.
    const auto scriptRuns = [&] {
        const QStringList names = snapshots();
        return std::any_of(
            names.begin(), names.end(), [&m](const QString& s) { return backup::FileLock::isHeld(m.filePath(s)); });
    };
    while (waited.elapsed() < 60000 && scriptRuns())
        QThread::msleep(20);
    // The next backup must then clear every snapshot folder and partial archive.
    ASSERT_TRUE(backup::makeBackup(QStringLiteral("kesobb"), 60000).ok);
    EXPECT_TRUE(snapshots().isEmpty()) << snapshots().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(m.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
