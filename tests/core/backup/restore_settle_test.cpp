#include "TestEnv.h"
#include "core/backup/DataBackup.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

using db::Database;

namespace {

const QString kDb = QStringLiteral("szamla_fp_5_0_0_2020_utf8.db");

// What a restore stopped half-way left, laid out by hand: the current data ("Régi Kft.", an
// exchange file "regi"), the checked data in mentes/.restore-t1/uj ("Új Kft.", "uj") and the
// marker; settleRestore() at the next start must leave one of the two whole.
class RestoreSettleTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto& d = Database::instance();
        d.exec(QStringLiteral("INSERT INTO system (AKTEV, TULAJDONOS) VALUES ('2026', 'Új Kft.')"));
        QDir work(dir->path());
        work.mkpath(QStringLiteral("mentes/.restore-t1/uj/xml_most"));
        d.exec(QStringLiteral("VACUUM INTO ?"), {folder(QStringLiteral("uj/")) + kDb});
        write(folder(QStringLiteral("uj/xml_most/valasz.xml")), "uj");
        d.exec(QStringLiteral("UPDATE system SET TULAJDONOS = 'Régi Kft.'"));
        write(path(QStringLiteral("xml_most/valasz.xml")), "regi");
        d.close();
    }
    QString folder(const QString& inside = {}) const { return path(QStringLiteral("mentes/.restore-t1/")) + inside; }
    static void write(const QString& file, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    void mark(const QByteArray& text) { write(path(QStringLiteral("mentes/.visszatoltes")), text); }
    // The owner of the database in place and the exchange file beside it.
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
        QFile f(path(QStringLiteral("xml_most/valasz.xml")));
        return owner + QLatin1Char('/') + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("-"));
    }
};

TEST_F(RestoreSettleTest, AStoppedRestoreIsFinishedOrUndoneAndTheUserToldWhich)
{
    using Data = backup::Settled::Data;
    const auto moved = [this](const QString& from, const QString& to) {
        ASSERT_TRUE(
            QFile::rename(from.startsWith(QLatin1Char('/')) ? from : path(from), to.startsWith(QLatin1Char('/')) ? to : path(to)))
            << from.toStdString();
    };
    const struct {
        const char* name;
        std::function<void()> leave; // what the stopped restore left, beside the marker's text
        QByteArray marker;
        Data data;
        const char* inPlace;
        const char* told;
    } cases[] = {
        {"stopped before any move", [] {}, "elokeszitve\n.restore-t1\n", Data::Old, "Régi Kft./regi", "mielőtt bármit"},
        {"stopped at the first move", [] {}, "csere\n.restore-t1\n", Data::New, "Új Kft./uj", "a program befejezte"},
        {"a journal of the old database beside it",
         [this] { write(path(kDb + QStringLiteral("-journal")), QByteArray(4096, '\x5a')); },
         "csere\n.restore-t1\n",
         Data::New,
         "Új Kft./uj",
         "a program befejezte"},
        {"the old database set aside",
         [&] {
             QDir().mkpath(folder(QStringLiteral("regi")));
             moved(kDb, folder(QStringLiteral("regi/")) + kDb);
         },
         "csere\n.restore-t1\n",
         Data::New,
         "Új Kft./uj",
         "a program befejezte"},
        {"the new database in, the old exchange folder set aside",
         [&] {
             QDir().mkpath(folder(QStringLiteral("regi")));
             moved(kDb, folder(QStringLiteral("regi/")) + kDb);
             moved(folder(QStringLiteral("uj/")) + kDb, kDb);
             moved(QStringLiteral("xml_most"), folder(QStringLiteral("regi/xml_most")));
         },
         "csere\n.restore-t1\n",
         Data::New,
         "Új Kft./uj",
         "a program befejezte"},
        {"all in place, the set-aside copies not yet removed",
         [&] {
             QDir().mkpath(folder(QStringLiteral("regi")));
             moved(kDb, folder(QStringLiteral("regi/")) + kDb);
             moved(folder(QStringLiteral("uj/")) + kDb, kDb);
             moved(QStringLiteral("xml_most"), folder(QStringLiteral("regi/xml_most")));
             moved(folder(QStringLiteral("uj/xml_most")), QStringLiteral("xml_most"));
         },
         "kesz\n.restore-t1\n",
         Data::New,
         "Új Kft./uj",
         "A visszatöltés befejeződött"},
        // The checked copy damaged since: the moves are undone.
        {"the checked database damaged meanwhile",
         [this] {
             QFile f(folder(QStringLiteral("uj/")) + kDb);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(f.size() / 2);
             f.write(QByteArray(8192, '\xA5'));
         },
         "csere\n.restore-t1\n",
         Data::Old,
         "Régi Kft./regi",
         "visszavonta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the same start.
        TearDown();
        SetUp();
        c.leave();
        mark(c.marker);
        const auto settled = backup::settleRestore(dir->path());
        EXPECT_EQ(int(settled.data), int(c.data));
        EXPECT_TRUE(settled.message.contains(QString::fromUtf8(c.told))) << settled.message.toStdString();
        EXPECT_EQ(dataInPlace(), QString::fromUtf8(c.inPlace));
        EXPECT_FALSE(QFileInfo::exists(folder())) << "the set-aside copies go once one side is whole";
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("mentes/.visszatoltes"))));
        EXPECT_FALSE(QFileInfo::exists(path(kDb + QStringLiteral("-journal"))));
        EXPECT_EQ(backup::settleRestore(dir->path()).data, Data::Untouched) << "settled once";
    }
}

TEST_F(RestoreSettleTest, WhatCannotBeMadeWholeIsLeftAsItIsAndSaidWhere)
{
    // A marker that cannot be read, and moves no order of the script leaves (a database in all
    // three places): nothing is removed, and the start is refused with where the data lies.
    for (const QByteArray& marker : {QByteArray("csere\n../../etc\n"), QByteArray("\n"), QByteArray("csere\n.restore-t1\n")}) {
        SCOPED_TRACE(marker.toStdString());
        TearDown();
        SetUp();
        QDir().mkpath(folder(QStringLiteral("regi")));
        ASSERT_TRUE(QFile::copy(path(kDb), folder(QStringLiteral("regi/")) + kDb));
        mark(marker);
        const auto settled = backup::settleRestore(dir->path());
        EXPECT_EQ(settled.data, backup::Settled::Data::Stuck);
        EXPECT_TRUE(settled.message.contains(QStringLiteral("nem indul el"))) << settled.message.toStdString();
        for (const QString& f : {path(kDb),
                                 folder(QStringLiteral("uj/")) + kDb,
                                 folder(QStringLiteral("regi/")) + kDb,
                                 folder(QStringLiteral("uj/xml_most/valasz.xml")),
                                 path(QStringLiteral("xml_most/valasz.xml")),
                                 path(QStringLiteral("mentes/.visszatoltes"))})
            EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_EQ(backup::settleRestore(dir->path()).data, backup::Settled::Data::Stuck) << "and again at the next start";
    }
}

} // namespace
