#pragma once
#include <QString>

namespace db {

// The database file in the working directory: created from the shipped schema when it is
// missing, refused when it was written by a newer program.
class Schema {
public:
    static constexpr int kVersion = 6;
    static QString fileName() { return QStringLiteral("szamla_fp_5_0_0_2020_utf8.db"); }
    static QString schemaSql();

    // Opens (and if needed creates) the database of the working directory on the
    // program's connection. Throws DbError with a Hungarian message on failure.
    static void openWorkingDatabase(const QString& workDir);
    // Creates every table in the open database (used for a new file and by tests).
    static void create();
    // Brings an older file up to this program's schema; the additions ignore their errors.
    static void upgrade();
};

} // namespace db
