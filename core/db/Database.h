#pragma once
#include "core/db/DbError.h"
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace db {

struct ColumnInfo {
    QString name;   // as declared
    QString type{}; // declared type, upper case ("VARCHAR(10)", "FLOAT", ...)
    int length = 0; // N of VARCHAR(N), 0 when unbounded
    // A column that holds numbers: typed texts are read as numbers, numbers shown as such.
    bool isNumber() const
    {
        return type == QLatin1String("FLOAT") || type == QLatin1String("INTEGER") || type == QLatin1String("SMALLINT");
    }
};

// Column list of one table, with case-insensitive lookup (older columns are upper case,
// newer ones lower case, and callers name them either way).
class Columns {
public:
    Columns() = default;
    explicit Columns(std::vector<ColumnInfo> cols);
    int indexOf(const QString& name) const; // -1 when unknown
    int count() const { return int(cols_.size()); }
    const ColumnInfo& at(int i) const { return cols_[size_t(i)]; }
    QStringList names() const;

private:
    std::vector<ColumnInfo> cols_;
    QHash<QString, int> index_; // by lower-case name
    QHash<QString, int> exact_; // by the name as declared
};

// A table's column list is shared: rows read under it keep it alive after the schema
// changes and the database has forgotten it.
using ColumnsPtr = std::shared_ptr<const Columns>;

// The error of a statement the database refused: the cause named in Hungarian by SQLite's
// result code where the user can act on it (full disk, read-only file, damaged file, locked
// database), else the database's own text.
DbError sqlError(const QSqlError& error, const QString& sql = {});

// The next row of a statement run through Database::exec(); false at the end. A row that
// cannot be read (a damaged page, a lost disk) throws instead of ending the rows early.
bool nextRow(QSqlQuery& q);

// The program's single connection. Every write is a prepared statement with bound values;
// a failure throws DbError.
class Database {
public:
    static Database& instance();

    void open(const QString& path);
    void close();
    bool isOpen() const;
    // The file could only be opened for reading (its permissions or its disk): nothing can be saved.
    bool isReadOnly() const;
    QString path() const { return path_; }
    QSqlDatabase handle() const;

    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    // Runs one statement and reports whether it worked; the error is swallowed on purpose.
    bool execIgnoringError(const QString& sql);
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // One row of a statement the program runs over and over (a dataset's lookups, counts and
    // reads by key): prepared once per text and kept, reset as soon as it is read. Empty when
    // the statement gives no row.
    QVector<QVariant> keptRow(const QString& sql, const QVariantList& params = {});
    // The first column of every row of such a statement.
    QVector<QVariant> keptColumn(const QString& sql, const QVariantList& params = {});
    // Every row of such a statement, with every column.
    QVector<QVector<QVariant>> keptRows(const QString& sql, const QVariantList& params = {});

    // Nested transactions are savepoints; the outermost release commits.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }

    // Sees every statement exec() runs, before it runs (tests check the query plans of the
    // program's lookups with it). An empty function stops it.
    using StatementObserver = std::function<void(const QString& sql, const QVariantList& params)>;
    void setStatementObserver(StatementObserver observer) { observer_ = std::move(observer); }

    // The reference stays valid until the columns are forgotten; keep columnsOf() to hold on.
    const Columns& columns(const QString& table) { return *columnsOf(table); }
    ColumnsPtr columnsOf(const QString& table);
    bool tableExists(const QString& table);
    // After a schema change: the column lists are read again when next asked for.
    void forgetColumns();
    // Counts the schema changes, so holders of a column list know to ask again.
    quint64 schemaGeneration() const { return generation_; }

    // A value that differs whenever the rows or the schema may have changed since it was
    // taken: a write through this connection (also one rolled back), a commit by another
    // connection, a schema change, another file opened.
    struct Stamp {
        quint64 generation = 0;
        qint64 changes = -1, dataVersion = -1, schemaVersion = -1;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp();
    // A count(*) statement, answered from memory while the database has not changed since it
    // last ran (a register of 300 000 invoices is counted on every opening).
    int count(const QString& sql, const QVariantList& params = {});

private:
    Database() = default;
    QString path_;
    QString connectionName_ = QStringLiteral("varnolt");
    int depth_ = 0;
    quint64 generation_ = 0;
    QHash<QString, ColumnsPtr> columns_;
    StatementObserver observer_;
    QSqlQuery& kept(const QString& sql, const QVariantList& params);
    QHash<QString, QSqlQuery> kept_;
    Stamp countsStamp_;
    QHash<QString, int> counts_;
};

// Scope guard of one user operation: commit() makes it permanent; leaving the scope
// without commit() (an exception) rolls it back.
class Transaction {
public:
    Transaction();
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    bool done_ = false;
};

// Values as they are written into the database: dates as ISO text, booleans as 0/1.
QVariant toStorage(const QVariant& v);

} // namespace db
