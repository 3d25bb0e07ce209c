#include "core/db/Schema.h"
#include "core/db/Database.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

static void initSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

namespace db {

static QString resourceText(const QString& name)
{
    initSchemaResource();
    QFile f(QStringLiteral(":/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Az adatbázis leírása (%1) hiányzik a programból.").arg(name));
    return QString::fromUtf8(f.readAll());
}

QString Schema::schemaSql()
{
    return resourceText(QStringLiteral("schema.sql"));
}

static QStringList statements(const QString& script)
{
    QStringList out;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || t.isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            out << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

void Schema::create()
{
    auto& database = Database::instance();
    Transaction tx;
    for (const QString& st : statements(schemaSql()))
        database.exec(st);
    // The days of the calendar with their name days (source and licence in the file).
    for (const QString& st : statements(resourceText(QStringLiteral("nevnapok.sql"))))
        database.exec(st);
    tx.commit();
    database.forgetColumns();
}

void Schema::upgrade()
{
    auto& database = Database::instance();
    const int version = database.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (version > kVersion)
        throw DbError(QStringLiteral("Az adatbázist a program egy újabb változata készítette, "
                                     "ez a változat nem tudja biztonságosan kezelni."));
    const auto isIndex = [](const QString& st) { return st.startsWith(QLatin1String("CREATE INDEX")); };
    if (version < 2) {
        // Files delivered before the numbering (0) and files of version 1: the indexes of
        // the shipped schema, of which version 2 added the lookups in any case.
        for (const QString& st : statements(schemaSql()))
            if (isIndex(st))
                database.execIgnoringError(st);
        database.exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    // A step to the next version: the shipped schema's statements it needs, in one transaction.
    const auto step = [&](int to, const std::function<bool(const QString&)>& needed) {
        Transaction tx;
        for (const QString& st : statements(schemaSql()))
            if (needed(st))
                database.exec(st);
        database.exec(QStringLiteral("PRAGMA user_version = %1").arg(to));
        tx.commit();
    };
    if (version < 2) {
        // The log of requests sent to the tax authority.
        step(2, [](const QString& st) { return st.contains(QLatin1String("nav_keresek")); });
    }
    if (version < 3) {
        // The indexes the turnover reports sum along.
        step(3, [&](const QString& st) { return isIndex(st) && st.contains(QLatin1String("_forgalom ")); });
    }
    if (version < 4) {
        // The registers' search and name order through indexes: every index of the shipped
        // schema that the file lacks.
        step(4, isIndex);
    }
    database.forgetColumns();
}

void Schema::openWorkingDatabase(const QString& workDir)
{
    const QString path = QDir(workDir).filePath(fileName());
    const bool existed = QFileInfo::exists(path);
    auto& database = Database::instance();
    database.open(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (!existed)
        create();
    else
        upgrade();
}

} // namespace db
