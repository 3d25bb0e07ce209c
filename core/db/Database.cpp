/*
 * Keeps one named Qt SQLite connection as a process-wide singleton. open() registers it and adds
 * SQL functions that round amounts the program's way. exec() prepares each statement afresh, while
 * kept() reuses prepared statements keyed by their text. begin(), commit() and rollback() nest
 * savepoints named by depth. Column lists and kept statements are cached until forgetColumns(),
 * which any CREATE, ALTER or DROP through exec() triggers and which bumps a generation counter.
 * count() caches results against a Stamp of change counters. Failures become DbError through
 * sqlError().
 */
#include "core/db/Database.h"
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlRecord>
#include <sqlite3.h>
#include "core/base/Rounding.h"

namespace db {

Columns::Columns(std::vector<ColumnInfo> cols) : cols_(std::move(cols))
{
    // Both hashes map a name to its position. If two columns differ only in case, the later one
    // wins in index_.
    for (int i = 0; i < int(cols_.size()); ++i) {
        index_.insert(cols_[size_t(i)].name.toLower(), i);
        exact_.insert(cols_[size_t(i)].name, i);
    }
}

// Names are nearly always asked for as the table declares them: found without a lower-case
// copy, which cost more than the lookup itself for every cell of a repaint.
int Columns::indexOf(const QString& name) const
{
    if (const auto it = exact_.constFind(name); it != exact_.constEnd())
        return *it;
    // Falls back to the case-insensitive lookup, giving -1 when neither hash knows the name.
    return index_.value(name.toLower(), -1);
}

QStringList Columns::names() const
{
    QStringList out;
    for (const auto& c : cols_)
        out << c.name;
    return out;
}

namespace {

// Amounts the database works out for lists and reports, rounded as the program rounds them
// (Rounding.h): a product and a sum of doubles may each drift a fillér at large amounts.

// amount_times(a, b): a × b rounded to the fillér; NULL when either is NULL.
void amountTimes(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A NULL factor makes the product NULL, as SQL's own multiplication would.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Each factor becomes the shortest decimal of its double, so 98765432109.87 × 1.27 is
    // multiplied exactly and rounded half-even to two places. Only then does it turn back into a
    // double.
    const Decimal a = Decimal::of(sqlite3_value_double(argv[0]));
    const Decimal b = Decimal::of(sqlite3_value_double(argv[1]));
    sqlite3_result_double(ctx, (a * b).rounded(2).toDouble());
}

// filler_sum(x): the sum, in whole fillérs, of the values each rounded to the fillér as they
// are shown; 0 over no rows, an error past 64 bits.
struct FillerSum {
    // SQLite zeroes aggregate memory on first allocation, so sum starts at 0 and overflow at false
    // without any initialisation here.
    long long sum;
    bool overflow;
};

void fillerSumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* acc = static_cast<FillerSum*>(sqlite3_aggregate_context(ctx, sizeof(FillerSum)));
    // A NULL acc means the allocation failed; NULL values add nothing.
    if (!acc || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    long long units = 0;
    // Each value is rounded to whole fillérs before it is added. Two rows of 0.005 thus give 0 + 0
    // = 0, while rounding their sum would give 1. Once set, overflow stays set while later rows
    // are still stepped.
    if (!Decimal::of(sqlite3_value_double(argv[0])).toUnits(2, units) || __builtin_add_overflow(acc->sum, units, &acc->sum))
        acc->overflow = true;
}

void fillerSumFinal(sqlite3_context* ctx)
{
    // Asking for zero bytes gives NULL when no row ever reached the step, which is why an empty
    // group yields 0.
    auto* acc = static_cast<FillerSum*>(sqlite3_aggregate_context(ctx, 0));
    if (acc && acc->overflow)
        sqlite3_result_error(ctx, "filler_sum: integer overflow", -1);
    else
        sqlite3_result_int64(ctx, acc ? acc->sum : 0);
}

// vat_sum(net, rate): the VAT of amounts at their rates in per cent, as an invoice takes it:
// the amounts of each rate added up (each to the fillér) and the VAT on each sum rounded once;
// in whole fillérs, 0 over no rows.
struct VatSum {
    // The rates of the invoices and their sums; a few at most in one group.
    static constexpr int kRates = 8;
    // Rates are matched by exact double equality, so 27 and 27.0 share a slot. A rate that differs
    // in its last bit gets its own slot.
    double rate[kRates];
    long long fillers[kRates];
    int used;
    bool overflow;
};

void vatSumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* acc = static_cast<VatSum*>(sqlite3_aggregate_context(ctx, sizeof(VatSum)));
    if (!acc || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    const double rate = sqlite3_value_double(argv[1]);
    long long units = 0;
    // An amount whose fillér count does not fit 64 bits makes the whole result an error.
    if (!Decimal::of(sqlite3_value_double(argv[0])).toUnits(2, units)) {
        acc->overflow = true;
        return;
    }
    int i = 0;
    while (i < acc->used && acc->rate[i] != rate)
        ++i;
    if (i == acc->used) {
        // A ninth distinct rate in one group cannot be kept, so the result becomes an error rather
        // than a wrong total.
        if (i == VatSum::kRates) {
            acc->overflow = true;
            return;
        }
        acc->rate[i] = rate;
        acc->fillers[i] = 0;
        ++acc->used;
    }
    if (__builtin_add_overflow(acc->fillers[i], units, &acc->fillers[i]))
        acc->overflow = true;
}

void vatSumFinal(sqlite3_context* ctx)
{
    auto* acc = static_cast<VatSum*>(sqlite3_aggregate_context(ctx, 0));
    long long total = 0;
    bool overflow = acc && acc->overflow;
    // The loop stops at the first overflow. With no rows acc is null and the total stays 0.
    for (int i = 0; acc && !overflow && i < acc->used; ++i) {
        long long vat = 0;
        // fillers are whole fillérs, so sum × rate is in fillér-percents; the two percent() calls
        // divide by 10 000. For example, 10 000,00 Ft at 27 is 1 000 000 fillérs, × 27 is 27 000
        // 000, and ÷ 10 000 is 2 700 Ft. toUnits(2) then rounds this half-even and gives 270 000
        // fillérs.
        overflow = !(Decimal::whole(acc->fillers[i]) * Decimal::of(acc->rate[i])).percent().percent().toUnits(2, vat)
            || __builtin_add_overflow(total, vat, &total);
    }
    if (overflow)
        sqlite3_result_error(ctx, "vat_sum: too many rates or integer overflow", -1);
    else
        sqlite3_result_int64(ctx, total);
}

void addAmountFunctions(const QSqlDatabase& d)
{
    // The native handle is taken only from the SQLite driver. With any other driver the functions
    // are not registered, and statements calling them fail when they are prepared.
    const QVariant h = d.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* connection = *static_cast<sqlite3* const*>(h.constData());
    if (!connection)
        return;
    // SQLITE_DETERMINISTIC declares that equal arguments give equal results, so SQLite may use
    // these functions in index expressions and fold repeated calls.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(connection, "amount_times", 2, flags, nullptr, amountTimes, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(connection, "filler_sum", 1, flags, nullptr, nullptr, fillerSumStep, fillerSumFinal, nullptr);
    sqlite3_create_function_v2(connection, "vat_sum", 2, flags, nullptr, nullptr, vatSumStep, vatSumFinal, nullptr);
}

} // namespace

Database& Database::instance()
{
    // Created on first use and shared by every caller: there is one connection for the whole
    // program.
    static Database db;
    return db;
}

void Database::open(const QString& path)
{
    // Any previous connection is closed first, so opening a second file replaces the first.
    close();
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    d.setDatabaseName(path);
    // Waits up to 5000 ms for another program's lock before reporting SQLITE_BUSY.
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!d.open()) {
        const DbError error = sqlError(d.lastError());
        // The handle is released before removeDatabase(), which Qt requires: no QSqlDatabase copy
        // of the connection may still be alive.
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw error;
    }
    addAmountFunctions(d);
    path_ = path;
    depth_ = 0;
    // This also bumps the generation, so Stamps and column lists taken on the previous file no
    // longer match.
    forgetColumns();
}

void Database::close()
{
    if (!QSqlDatabase::contains(connectionName_))
        return;
    kept_.clear(); // no statement may outlive its connection
    {
        // d lives only in this block, so no copy of the connection is alive at removeDatabase()
        // below.
        QSqlDatabase d = QSqlDatabase::database(connectionName_, false);
        if (d.isOpen()) {
            while (depth_ > 0) {
                // An operation still open at close is a programming error; keep what it did.
                commit();
            }
            d.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName_);
    path_.clear();
    forgetColumns();
    depth_ = 0;
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

bool Database::isReadOnly() const
{
    if (!isOpen())
        return false;
    const QVariant h = handle().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(h.constData());
    // sqlite3_db_readonly() gives 1 for read-only, 0 for writable and -1 for an unknown database
    // name; only 1 counts.
    return connection && sqlite3_db_readonly(connection, "main") == 1;
}

bool nextRow(QSqlQuery& q)
{
    if (q.next())
        return true;
    // next() returns false both at the end and on a failure; only the error state tells the two
    // apart.
    if (q.lastError().isValid())
        throw sqlError(q.lastError(), q.lastQuery());
    return false;
}

DbError sqlError(const QSqlError& error, const QString& sql)
{
    bool known = false;
    // The mask keeps the primary result code of an extended one: SQLITE_IOERR_WRITE (778) & 0xff
    // is 10, SQLITE_IOERR. A non-numeric code takes the default branch and is reported as 0.
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    QString text;
    switch (known ? code : -1) {
    case SQLITE_FULL:
        text = QStringLiteral("Megtelt a lemez, ezért az adatbázisba nem írható: a művelet nem történt meg. "
                              "Szabadítson fel helyet a lemezen, majd próbálja újra.");
        break;
    case SQLITE_READONLY:
        text = QStringLiteral("Az adatbázis csak olvasható, ezért a művelet nem történt meg. Az adatbázisfájlnak "
                              "és a munkakönyvtárnak írhatónak kell lennie.");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        text = QStringLiteral("Az adatbázisfájl sérült, ezért a művelet nem történt meg. Töltse vissza a "
                              "legutóbbi adatmentést.");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("Az adatbázist egy másik program zárolja (például egy adatmentés), ezért a művelet "
                              "nem történt meg. Próbálja újra később.");
        break;
    case SQLITE_IOERR:
        text = QStringLiteral("Az adatbázisfájl olvasása vagy írása nem sikerült (lemezhiba), ezért a művelet nem "
                              "történt meg.");
        break;
    case SQLITE_CANTOPEN:
        text = QStringLiteral("Az adatbázisfájl nem nyitható meg: nincs meg, vagy nincs hozzá jogosultság.");
        break;
    default:
        // The database's own text (a refused constraint names itself); the driver's general
        // words after it add nothing.
        text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        break;
    }
    return DbError(text, sql, known ? code : 0);
}

QSqlDatabase Database::handle() const { return QSqlDatabase::database(connectionName_, false); }

QVariant toStorage(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        // An invalid date or time is stored as NULL, not as an empty text.
        return v.toDate().isValid() ? QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

namespace {
bool changesSchema(const QString& sql)
{
    // Only the leading verb is checked, without regard to case, after surrounding whitespace is
    // trimmed.
    const QString s = sql.trimmed();
    for (const char* verb : {"CREATE", "ALTER", "DROP"})
        if (s.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

QSqlQuery Database::exec(const QString& sql, const QVariantList& params)
{
    if (!isOpen())
        throw DbError(QStringLiteral("Nincs megnyitott adatbázis."), sql);
    // The observer sees the statement before it is prepared, so it also sees statements that then
    // fail.
    if (observer_)
        observer_(sql, params);
    // SQLite prepares a kept statement again after a schema change, but the query object keeps
    // its old column list: a kept statement reading every column would miss a new one. The
    // tables' column lists are read again too: rows read under an old list put values under
    // the wrong names once a column is dropped.
    if (changesSchema(sql))
        forgetColumns();
    QSqlQuery q(handle());
    // Rows can then be read once, in order, which is all nextRow() callers do.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw sqlError(q.lastError(), sql);
    // Values bind by position, in the order the ? marks appear.
    for (const QVariant& p : params)
        q.addBindValue(toStorage(p));
    if (!q.exec())
        throw sqlError(q.lastError(), sql);
    return q;
}

bool Database::execIgnoringError(const QString& sql)
{
    try {
        exec(sql);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = exec(sql, params);
    // An empty QVariant when the statement yields no row.
    return nextRow(q) ? q.value(0) : QVariant();
}

QSqlQuery& Database::kept(const QString& sql, const QVariantList& params)
{
    if (!isOpen())
        throw DbError(QStringLiteral("Nincs megnyitott adatbázis."), sql);
    if (observer_)
        observer_(sql, params);
    auto it = kept_.find(sql);
    if (it == kept_.end()) {
        // Past 200 texts the whole cache is dropped rather than the oldest entry.
        if (kept_.size() > 200)
            kept_.clear();
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw sqlError(q.lastError(), sql);
        it = kept_.insert(sql, q);
    }
    QSqlQuery& q = *it;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, toStorage(params[i]));
    if (!q.exec()) {
        const DbError error = sqlError(q.lastError(), sql);
        // A statement that failed is dropped, so the next call with the same text prepares it
        // anew.
        kept_.erase(it);
        throw error;
    }
    return q;
}

QVector<QVariant> Database::keptRow(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = kept(sql, params);
    QVector<QVariant> row;
    if (nextRow(q)) {
        const int n = q.record().count();
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
    }
    // Ends the statement once the row is read, so no read stays open on the connection and the
    // next call with the same text starts from the beginning.
    q.finish();
    return row;
}

QVector<QVariant> Database::keptColumn(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = kept(sql, params);
    QVector<QVariant> column;
    while (nextRow(q))
        column << q.value(0);
    q.finish();
    return column;
}

QVector<QVector<QVariant>> Database::keptRows(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = kept(sql, params);
    QVector<QVector<QVariant>> rows;
    // The column count is known once the statement has run, so it is taken once before the rows
    // are read.
    const int n = q.record().count();
    while (nextRow(q)) {
        QVector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        rows << std::move(row);
    }
    q.finish();
    return rows;
}

Database::Stamp Database::stamp()
{
    // total_changes() counts rows written by this connection, data_version changes when another
    // connection commits, and schema_version changes with the schema. generation_ covers
    // forgetColumns() and a reopened file.
    const QVector<QVariant> row = keptRow(QStringLiteral("SELECT total_changes(), data_version, schema_version "
                                                         "FROM pragma_data_version, pragma_schema_version"));
    Stamp s;
    s.generation = generation_;
    // Without a row the counters stay at -1.
    if (row.size() == 3) {
        s.changes = row[0].toLongLong();
        s.dataVersion = row[1].toLongLong();
        s.schemaVersion = row[2].toLongLong();
    }
    return s;
}

int Database::count(const QString& sql, const QVariantList& params)
{
    const Stamp now = stamp();
    // The whole cache is dropped when anything may have changed, or once it holds more than 1000
    // counts.
    if (!(now == countsStamp_) || counts_.size() > 1000) {
        counts_.clear();
        countsStamp_ = now;
    }
    // The key is the SQL plus each value after a 0x1f separator, tagged with its type id, so 1 and
    // "1" are cached apart and NULL differs from an empty text.
    QString key = sql;
    for (const QVariant& p : params)
        key += QLatin1Char('\x1f')
            + (p.isNull() ? QStringLiteral("null") : QString::number(p.typeId()) + QLatin1Char(':') + p.toString());
    if (auto it = counts_.constFind(key); it != counts_.constEnd())
        return *it;
    // Takes the first column of the first row, or 0 when there is no row.
    const int n = keptRow(sql, params).value(0).toInt();
    counts_.insert(key, n);
    return n;
}

void Database::begin()
{
    // The first savepoint, vt0, also opens the transaction; depth_ rises only after the statement
    // succeeds.
    exec(QStringLiteral("SAVEPOINT vt%1").arg(depth_));
    ++depth_;
}

void Database::commit()
{
    if (depth_ == 0)
        return;
    // depth_ is lowered first so RELEASE names the innermost savepoint, and it is restored on
    // failure so the caller can still roll back.
    --depth_;
    try {
        exec(QStringLiteral("RELEASE vt%1").arg(depth_));
    } catch (...) {
        ++depth_;
        throw;
    }
}

void Database::rollback()
{
    if (depth_ == 0)
        return;
    // Errors are ignored so this can run from ~Transaction during unwinding without throwing.
    --depth_;
    // ROLLBACK TO keeps the savepoint open; RELEASE then ends it (and the outermost transaction).
    execIgnoringError(QStringLiteral("ROLLBACK TO vt%1").arg(depth_));
    execIgnoringError(QStringLiteral("RELEASE vt%1").arg(depth_));
}

void Database::forgetColumns()
{
    columns_.clear();
    kept_.clear();
    // Bumping the generation tells holders of column lists and Stamps that the schema may have
    // changed.
    ++generation_;
}

ColumnsPtr Database::columnsOf(const QString& table)
{
    // Keyed by lower-case name, so "VEVO" and "vevo" share one list.
    const QString key = table.toLower();
    auto it = columns_.find(key);
    if (it != columns_.end())
        return *it;
    // Captures the digits after the first "(": "VARCHAR(10)" gives 10, while a bare "VARCHAR"
    // keeps length 0.
    static const QRegularExpression lenRx(QStringLiteral("\\((\\d+)"));
    std::vector<ColumnInfo> cols;
    // The table name cannot be bound in a PRAGMA; it is checked against sqlite_master first.
    if (!tableExists(table))
        throw DbError(QStringLiteral("Nincs ilyen tábla: %1").arg(table));
    QSqlQuery q = exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
    while (nextRow(q)) {
        ColumnInfo c;
        c.name = q.value(0).toString();
        c.type = q.value(1).toString().toUpper();
        // The type was upper-cased first, so a column declared as "varchar(10)" is matched too.
        if (c.type.startsWith(QLatin1String("VARCHAR")) || c.type.startsWith(QLatin1String("CHAR"))) {
            auto m = lenRx.match(c.type);
            if (m.hasMatch())
                c.length = m.captured(1).toInt();
        }
        cols.push_back(c);
    }
    auto shared = std::make_shared<const Columns>(std::move(cols));
    columns_.insert(key, shared);
    return shared;
}

bool Database::tableExists(const QString& table)
{
    // Compared through lower(), so any spelling of the name finds the table.
    return keptRow(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"), {table})
               .value(0)
               .toInt()
        > 0;
}

Transaction::Transaction() { Database::instance().begin(); }

Transaction::~Transaction()
{
    // If commit() threw, done_ is still false and the savepoint is rolled back here.
    if (!done_)
        Database::instance().rollback();
}

void Transaction::commit()
{
    Database::instance().commit();
    done_ = true;
}

} // namespace db
