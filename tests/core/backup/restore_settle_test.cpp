#include "TestEnv.h"
#include "core/backup/DataBackup.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

using db::Database;

namespace {

const QString kDb = QStringLiteral("szamla_fp_5_0_0_2020_utf8.db");

// What a restore stopped half-way left, laid out by hand: the current data ("Régi Kft.", an
// exchange file "regi", "szoftver.ini" "regi", no "online.conf"), the checked data in
// .restore-t1/uj ("Új Kft.", "uj", both small files "uj") and the marker; settleRestore() at the
// next start must leave one of the two whole.
class RestoreSettleTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto& d = Database::instance();
        d.exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS) VALUES ('2026', 'Új Kft.')"));
        QDir work(dir->path());
        work.mkpath(QStringLiteral(".restore-t1/uj/xml_most"));
        d.exec(QStringLiteral("VACUUM INTO ?"), {folder(QStringLiteral("uj/")) + kDb});
        write(folder(QStringLiteral("uj/xml_most/valasz.xml")), "uj");
        write(folder(QStringLiteral("uj/online.conf")), "uj");
        write(folder(QStringLiteral("uj/szoftver.ini")), "uj");
        d.exec(QStringLiteral("UPDATE system SET TULAJDONOS = 'Régi Kft.'"));
        write(path(QStringLiteral("xml_most/valasz.xml")), "regi");
        write(path(QStringLiteral("szoftver.ini")), "regi");
        d.close();
    }
    QString folder(const QString& inside = {}) const { return path(QStringLiteral(".restore-t1/")) + inside; }
    static void write(const QString& file, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    // The marker as the program writes it: the step, the folder, the backup of before and what
    // comes in.
    static QByteArray marker(const char* step)
    {
        return QByteArray(step) + "\n.restore-t1\n" + kSaved.toUtf8()
            + "\nszamla_fp_5_0_0_2020_utf8.db xml_most szoftver.ini online.conf\n";
    }
    void mark(const QByteArray& text) { write(path(QStringLiteral(".visszatoltes")), text); }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
    }
    // The owner of the database in place, the exchange file, "online.conf" and "szoftver.ini".
    QString dataInPlace()
    {
        if (!QFileInfo::exists(path(kDb)))
            return QStringLiteral("nincs adatbázis");
        db::Schema::openWorkingDatabase(dir->path());
        auto& d = Database::instance();
        const QString owner = d.scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok")
            ? d.scalar(QStringLiteral("SELECT TULAJDONOS FROM system")).toString()
            : QStringLiteral("sérült");
        d.close();
        return owner + QLatin1Char('/')
            + QString::fromUtf8(read(path(QStringLiteral("xml_most/valasz.xml"))) + '/'
                                + read(path(QStringLiteral("online.conf"))) + '/' + read(path(QStringLiteral("szoftver.ini"))));
    }
    static inline const QString kSaved = QStringLiteral("backup-v260310_103000_visszatoltes_elott.tar.xz");
};

TEST_F(RestoreSettleTest, AStoppedRestoreIsFinishedOrUndoneAndTheUserToldWhich)
{
    using Data = backup::Settled::Data;
    const char* const kOld = "Régi Kft./regi/-/regi";
    const char* const kNew = "Új Kft./uj/uj/uj";
    const auto moved = [this](const QString& from, const QString& to) {
        ASSERT_TRUE(
            QFile::rename(from.startsWith(QLatin1Char('/')) ? from : path(from), to.startsWith(QLatin1Char('/')) ? to : path(to)))
            << from.toStdString();
    };
    // The script's first `n` moves, in its order.
    const auto movesDone = [&](int n) {
        QDir().mkpath(folder(QStringLiteral("regi")));
        const QStringList steps{kDb + QStringLiteral(">regi"),
                                kDb + QStringLiteral("<uj"),
                                QStringLiteral("xml_most>regi"),
                                QStringLiteral("xml_most<uj"),
                                QStringLiteral("szoftver.ini>regi"),
                                QStringLiteral("szoftver.ini<uj"),
                                QStringLiteral("online.conf<uj")};
        for (const QString& step : steps.mid(0, n)) {
            const bool aside = step.contains(QLatin1Char('>'));
            const QStringList parts = step.split(QRegularExpression(QStringLiteral("[<>]")));
            const QString there = folder(parts.at(1) + QLatin1Char('/')) + parts.at(0);
            if (aside)
                moved(parts.at(0), there);
            else
                moved(there, parts.at(0));
        }
    };
    const auto damage = [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write(QByteArray(8192, '\xA5'));
    };
    const struct {
        const char* name;
        std::function<void()> leave; // what the stopped restore left, beside the marker's text
        QByteArray marker;
        Data data;
        const char* inPlace;
        const char* told;
    } cases[] = {
        {"stopped before any move", [] {}, marker("elokeszitve"), Data::Old, kOld, "mielőtt bármit"},
        {"stopped at the first move", [] {}, marker("csere"), Data::New, kNew, "a program befejezte"},
        {"a journal of the old database beside it",
         [this] { write(path(kDb + QStringLiteral("-journal")), QByteArray(4096, '\x5a')); },
         marker("csere"),
         Data::New,
         kNew,
         "a program befejezte"},
        {"the old database set aside", [&] { movesDone(1); }, marker("csere"), Data::New, kNew, "a program befejezte"},
        {"the new database in, the old exchange folder set aside",
         [&] { movesDone(3); },
         marker("csere"),
         Data::New,
         kNew,
         "a program befejezte"},
        {"the small files half way", [&] { movesDone(5); }, marker("csere"), Data::New, kNew, "a program befejezte"},
        {"all in place, the set-aside copies not yet removed",
         [&] { movesDone(7); },
         marker("kesz"),
         Data::New,
         kNew,
         "A visszatöltés befejeződött"},
        // The checked copy damaged since: the moves are undone.
        {"the checked database damaged meanwhile",
         [&] { damage(folder(QStringLiteral("uj/")) + kDb); },
         marker("csere"),
         Data::Old,
         kOld,
         "visszavonta"},
        // Everything moved that comes in, then the database in place damaged: each goes back,
        // also "online.conf", which came in where there was none.
        {"undone after the last move",
         [&] {
             movesDone(7);
             damage(path(kDb));
         },
         marker("csere"),
         Data::Old,
         kOld,
         "visszavonta"},
        // An earlier edition's marker and folder in "mentes": its restore moved the database and
        // the exchange folder only.
        {"left by an earlier edition",
         [&] {
             QDir().mkpath(path(QStringLiteral("mentes")));
             moved(QStringLiteral(".restore-t1"), QStringLiteral("mentes/.restore-t1"));
             QFile::remove(path(QStringLiteral("mentes/.restore-t1/uj/online.conf")));
             QFile::remove(path(QStringLiteral("mentes/.restore-t1/uj/szoftver.ini")));
             write(path(QStringLiteral("mentes/.visszatoltes")), "csere\n.restore-t1\n");
         },
         {},
         Data::New,
         "Új Kft./uj/-/regi",
         "a program befejezte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the same start.
        TearDown();
        SetUp();
        c.leave();
        if (!c.marker.isEmpty())
            mark(c.marker);
        const auto settled = backup::settleRestore(dir->path());
        EXPECT_EQ(int(settled.data), int(c.data));
        EXPECT_TRUE(settled.message.contains(QString::fromUtf8(c.told))) << settled.message.toStdString();
        if (c.data == Data::New && !c.marker.isEmpty()) {
            EXPECT_TRUE(settled.message.contains(path(QStringLiteral("mentes/")) + kSaved))
                << "where the data of before is kept: " << settled.message.toStdString();
        }
        EXPECT_EQ(dataInPlace(), QString::fromUtf8(c.inPlace));
        EXPECT_FALSE(QFileInfo::exists(folder())) << "the set-aside copies go once one side is whole";
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("mentes/.restore-t1"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".visszatoltes"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("mentes/.visszatoltes"))));
        EXPECT_FALSE(QFileInfo::exists(path(kDb + QStringLiteral("-journal"))));
        EXPECT_EQ(backup::settleRestore(dir->path()).data, Data::Untouched) << "settled once";
    }
}

TEST_F(RestoreSettleTest, WhatCannotBeMadeWholeIsLeftAsItIsAndSaidWhere)
{
    // A marker that cannot be read, and moves no order of the script leaves (a database in all
    // three places): nothing is removed, and the start is refused with where the data lies.
    for (const QByteArray& text : {QByteArray("csere\n../../etc\n"), QByteArray("\n"), marker("csere")}) {
        SCOPED_TRACE(text.toStdString());
        TearDown();
        SetUp();
        QDir().mkpath(folder(QStringLiteral("regi")));
        ASSERT_TRUE(QFile::copy(path(kDb), folder(QStringLiteral("regi/")) + kDb));
        mark(text);
        const auto settled = backup::settleRestore(dir->path());
        EXPECT_EQ(settled.data, backup::Settled::Data::Stuck);
        EXPECT_TRUE(settled.message.contains(QStringLiteral("nem indul el"))) << settled.message.toStdString();
        for (const QString& f : {path(kDb),
                                 folder(QStringLiteral("uj/")) + kDb,
                                 folder(QStringLiteral("regi/")) + kDb,
                                 folder(QStringLiteral("uj/xml_most/valasz.xml")),
                                 path(QStringLiteral("xml_most/valasz.xml")),
                                 path(QStringLiteral(".visszatoltes"))})
            EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_EQ(backup::settleRestore(dir->path()).data, backup::Settled::Data::Stuck) << "and again at the next start";
    }
}

// A marker whose folder someone removed: what the moves had done cannot be told, and the start
// says so instead of claiming the restore finished or was undone; with no database in place it
// makes no new one and the marker stays.
TEST_F(RestoreSettleTest, AMarkerWhoseFolderIsGoneClaimsNothingAndMakesNoNewDatabase)
{
    QDir(folder()).removeRecursively();
    mark(marker("csere"));
    const QByteArray dbBefore = read(path(kDb));
    auto settled = backup::settleRestore(dir->path());
    EXPECT_EQ(settled.data, backup::Settled::Data::Unknown);
    EXPECT_TRUE(settled.message.contains(QStringLiteral("nem dönthető el"))) << settled.message.toStdString();
    EXPECT_TRUE(settled.message.contains(path(QStringLiteral("mentes/")) + kSaved)) << settled.message.toStdString();
    for (const char* untrue : {"befejez", "visszavon"})
        EXPECT_FALSE(settled.message.contains(QLatin1String(untrue))) << settled.message.toStdString();
    EXPECT_EQ(read(path(kDb)), dbBefore) << "nothing moved";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".visszatoltes"))));

    mark(marker("csere"));
    ASSERT_TRUE(QFile::remove(path(kDb)));
    for (int start = 0; start < 2; ++start) {
        settled = backup::settleRestore(dir->path());
        EXPECT_EQ(settled.data, backup::Settled::Data::Missing);
        EXPECT_TRUE(settled.message.contains(QStringLiteral("új, üres adatbázist sem hoz létre")))
            << settled.message.toStdString();
        EXPECT_TRUE(settled.message.contains(path(QStringLiteral("mentes/")) + kSaved)) << settled.message.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral(".visszatoltes")))) << "the marker stands";
        EXPECT_FALSE(QFileInfo::exists(path(kDb)));
    }
}

} // namespace
