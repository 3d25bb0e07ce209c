#pragma once
#include <QString>
#include <QVector>

struct sqlite3;

namespace db {

// A trigger or view found in a database: the program makes none.
struct SchemaObject {
    QString type; // "trigger" or "view"
    QString name;
};

// What the program finds in a database before it uses it.
struct SchemaCheck {
    // Why the program cannot open and upgrade it, in Hungarian (a phrase to put in a sentence);
    // empty when it can: every table of the program a real table, with its columns as they are
    // after the upgrade, and a schema version this program knows.
    QString fault;
    bool newer = false; // made by a newer edition (fault then says so)
    // Triggers and views it holds: they would run, or stand in for a table, unseen by the program.
    QVector<SchemaObject> foreign;
    // "a(z) \"x\" trigger, a(z) \"y\" nézet"
    QString foreignText() const;
};

// The database file in the working directory: created from the shipped schema when it is
// missing, refused when it was written by a newer program.
class Schema {
public:
    static constexpr int kVersion = 6;
    static QString fileName() { return QStringLiteral("szamla_fp_5_0_0_2020_utf8.db"); }
    static QString schemaSql();

    // Opens (and if needed creates) the database of the working directory on the
    // program's connection. Throws DbError with a Hungarian message on failure, and
    // UnusableDatabase when the file is not one the program can work with. Triggers and views
    // found in it are dropped before anything else runs; the result then says which, in
    // Hungarian (empty otherwise).
    static QString openWorkingDatabase(const QString& workDir);
    // Whether the database open on `connection` is one this program can open and upgrade. The
    // restore checks an archive's database with it, the start the working database.
    static SchemaCheck inspect(sqlite3* connection);
    // Creates every table in the open database (used for a new file and by tests).
    static void create();
    // Brings an older file up to this program's schema; the additions ignore their errors.
    static void upgrade();
};

} // namespace db
