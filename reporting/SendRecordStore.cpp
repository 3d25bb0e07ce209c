/*
 * Holds one invoice's row in nav_online_szamlak by its id and keeps the request log nav_keresek.
 * id_ is set by locate, locateOrAppend or useCurrentRow, and -1 means no record: reads then give
 * empty text and writes do nothing. Log rows are matched either by tax number and request id, or
 * by send key and operation.
 */
#include "reporting/SendRecordStore.h"
#include "core/settings/Settings.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"
#include <QSqlQuery>

namespace {
// The log's adoszam column holds the first eight characters of the configured tax number.
QString taxNumber() { return settings().adoszam.left(8); }
} // namespace

SendRecordStore::SendRecordStore(db::Dataset& r) : records(r) {}

void SendRecordStore::locateOrAppend(const QString& key)
{
    // An existing record is reused, so a key that already has a row gets no second one here; a new
    // record starts with an empty allapot.
    if (locate(key))
        return;
    auto& db = db::Database::instance();
    db.exec(QStringLiteral("INSERT INTO nav_online_szamlak (szamlaszam, allapot) VALUES (?, '')"), {key});
    id_ = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

bool SendRecordStore::locate(const QString& key)
{
    const QVariant id = db::Database::instance().scalar(
        QStringLiteral("SELECT id FROM nav_online_szamlak WHERE szamlaszam = ? ORDER BY id LIMIT 1"), {key});
    // When several rows share the key, the lowest id wins.
    id_ = id.isValid() && !id.isNull() ? id.toLongLong() : -1;
    return id_ >= 0;
}

bool SendRecordStore::useCurrentRow()
{
    id_ = records.isOpen() && !records.isEmpty() && records.pos() >= 0 ? records.currentId() : -1;
    return id_ >= 0;
}

QString SendRecordStore::key() const { return text(QStringLiteral("szamlaszam")); }

QString SendRecordStore::text(const QString& column) const
{
    if (id_ < 0)
        return {};
    return db::Database::instance()
        .scalar(QStringLiteral("SELECT \"%1\" FROM nav_online_szamlak WHERE id = ?").arg(column), {id_})
        .toString();
}

void SendRecordStore::write(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    if (id_ < 0)
        return;
    QStringList assignments;
    QVariantList params;
    // Each column gets one placeholder and the record's id comes last: {"allapot", a}, {"hiba", b}
    // gives SET "allapot" = ?, "hiba" = ? WHERE id = ?.
    for (const auto& [column, value] : values) {
        assignments << QStringLiteral("\"%1\" = ?").arg(QLatin1String(column));
        params << value;
    }
    params << id_;
    db::Database::instance().exec(
        QStringLiteral("UPDATE nav_online_szamlak SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", "))), params);
}

QString SendRecordStore::newRequestId(const QString& prefix, const QString& shortTimestamp, const QString& operation)
{
    auto& db = db::Database::instance();
    // The log row and the request id written into it are committed together.
    db::Transaction tx;
    db.exec(QStringLiteral("INSERT INTO nav_keresek (adoszam, muvelet, szamlaszam, idopont) VALUES (?, ?, ?, ?)"),
            {taxNumber(), operation, key(), shortTimestamp});
    // Row 123456789 contributes 23456789, its last eight digits.
    const qint64 row = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    // 8 + 14 + up to 8 characters: within the 30 the interface allows. The row number makes
    // the id unique in this database; the timestamp keeps it so after a restored backup.
    QString id = prefix + shortTimestamp + QString::number(row % 100000000);
    db.exec(QStringLiteral("UPDATE nav_keresek SET requestid = ? WHERE id = ?"), {id, row});
    tx.commit();
    return id;
}

void SendRecordStore::markRequest(const QString& requestId, const QString& outcome, const QString& invoiceNumber)
{
    auto& db = db::Database::instance();
    // An empty invoiceNumber leaves nav_szamlaszam as it was.
    if (invoiceNumber.isEmpty())
        db.exec(QStringLiteral("UPDATE nav_keresek SET kimenet = ? WHERE adoszam = ? AND requestid = ?"),
                {outcome, taxNumber(), requestId});
    else
        db.exec(QStringLiteral("UPDATE nav_keresek SET kimenet = ?, nav_szamlaszam = ? WHERE adoszam = ? AND requestid = ?"),
                {outcome, invoiceNumber, taxNumber(), requestId});
}

QString SendRecordStore::requestOutcome(const QString& requestId) const
{
    // COALESCE turns a null outcome into empty text.
    return db::Database::instance()
        .scalar(QStringLiteral("SELECT COALESCE(kimenet, '') FROM nav_keresek WHERE adoszam = ? AND requestid = ?"),
                {taxNumber(), requestId})
        .toString();
}

std::optional<QString> SendRecordStore::unresolvedSubmission(const QString& key) const
{
    // The newest submission of the key still marked sent or unknown; its nav_szamlaszam is the
    // invoice number it carried. Returns nullopt when there is none.
    QSqlQuery q = db::Database::instance().exec(
        QStringLiteral("SELECT nav_szamlaszam FROM nav_keresek WHERE szamlaszam = ? AND muvelet = 'manageInvoice' "
                       "AND kimenet IN (?, ?) ORDER BY id DESC LIMIT 1"),
        {key, QString::fromUtf8(kSent), QString::fromUtf8(kUnknown)});
    if (!db::nextRow(q))
        return std::nullopt;
    return q.value(0).toString();
}

void SendRecordStore::resolveSubmissions(const QString& key, bool held)
{
    // Settles every such submission of the key at once, as held or not held.
    db::Database::instance().exec(
        QStringLiteral("UPDATE nav_keresek SET kimenet = ? WHERE szamlaszam = ? AND muvelet = 'manageInvoice' "
                       "AND kimenet IN (?, ?)"),
        {QString::fromUtf8(held ? kHeld : kNotHeld), key, QString::fromUtf8(kSent), QString::fromUtf8(kUnknown)});
}
