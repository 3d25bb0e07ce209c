/*
 * Keeps the record being edited together with one modified flag per column, and turns the flagged
 * fields into one INSERT or UPDATE. startNew and start size the flags to the record. set and store
 * first reshape the record and the flags to the scope's current columns, carrying each flag over
 * by column name. store converts every flagged value before any statement runs, and snapshot and
 * restore save and put back the record and its flags as one pair.
 */
#include "core/db/EditBuffer.h"

namespace db {

void EditBuffer::startNew()
{
    const ColumnsPtr cols = scope_.sharedColumns();
    // QVector<QVariant>(n) holds n null values, one per column, so every field starts out null.
    record_ = Record(cols, QVector<QVariant>(cols->count()));
    modified_ = QVector<bool>(cols->count(), false);
}

void EditBuffer::start(Record record)
{
    record_ = std::move(record);
    // The flags follow the record's own values, which may not match the scope's current columns;
    // followColumns lines them up on the next set or store.
    modified_ = QVector<bool>(record_.values().size(), false);
}

void EditBuffer::clear()
{
    record_ = Record();
    modified_.clear();
}

void EditBuffer::restore(const Snapshot& s)
{
    record_ = s.record;
    modified_ = s.modified;
}

void EditBuffer::set(const QString& field, const QVariant& v)
{
    // Reshaping first makes i index both the record's values and modified_ under the current
    // columns; the caller has checked the name, so i is used as a valid index.
    followColumns();
    const int i = record_.columns()->indexOf(field);
    record_.values()[i] = toStorage(v);
    modified_[i] = true;
}

void EditBuffer::followColumns()
{
    const ColumnsPtr cols = scope_.sharedColumns();
    if (record_.sharedColumns() == cols)
        return;
    // Flags move by column name. Old (id, name, price) flagged (F, T, F) and new (id, price, name,
    // qty) give (F, F, T, F); qty is new and starts unflagged, and a record with no columns starts
    // with every flag false.
    QVector<bool> modified(cols->count(), false);
    for (int i = 0; i < cols->count(); ++i)
        if (const int from = record_.columns() ? record_.columns()->indexOf(cols->at(i).name) : -1;
            from >= 0 && from < modified_.size())
            modified[i] = modified_[from];
    record_ = record_.reshaped(cols);
    modified_ = std::move(modified);
}

// A written value as it is stored: numbers typed as text become numbers (a decimal comma
// is accepted), an empty text in a number column becomes null; a text that is no number
// refuses the post.
QVariant EditBuffer::storedValue(int i) const
{
    QVariant v = record_.at(i);
    // Only text needs converting; values of any other type are stored as they are.
    if (v.typeId() != QMetaType::QString)
        return v;
    if (!record_.columns()->at(i).isNumber())
        return v;
    const std::optional<QVariant> n = numberFromText(v.toString());
    if (!n)
        throw DbError(QStringLiteral("%1: „%2” nem szám.").arg(record_.columns()->at(i).name, v.toString().trimmed()));
    return *n;
}

EditBuffer::Stored EditBuffer::store(bool insert)
{
    followColumns();
    const ColumnsPtr shared = record_.sharedColumns();
    const Columns& cols = *shared;
    // The id column is never written. An update uses it only as the key of the WHERE clause.
    const int idCol = cols.indexOf(QStringLiteral("id"));
    QStringList names;
    QVariantList params;
    for (int i = 0; i < cols.count(); ++i) {
        if (modified_[i] && i != idCol) {
            names << TableScope::quoted(cols.at(i).name);
            // storedValue can throw here. That happens before the Transaction exists and before
            // any exec, so a failed conversion writes nothing.
            params << storedValue(i);
        }
    }
    auto& database = Database::instance();
    const QString table = scope_.quotedTable();
    Stored stored;
    Transaction tx;
    if (insert) {
        if (names.isEmpty()) {
            database.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES"));
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            database.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QLatin1Char(','))
                              + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                          params);
        }
        // last_insert_rowid() reports the row this connection inserted last, so it is read right
        // after the INSERT and before the commit.
        stored.id = database.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
        stored.written = true;
    } else {
        // An update with no flagged field runs no statement: stored.id is set, but written stays
        // false.
        stored.id = record_.at(idCol).toLongLong();
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& nm : names)
                sets << nm + QStringLiteral("=?");
            // The id goes last because its placeholder, in WHERE id=?, comes after every SET
            // placeholder.
            params << stored.id;
            database.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                              + QStringLiteral(" WHERE id=?"),
                          params);
            stored.written = true;
        }
    }
    // Reached only when no statement threw.
    tx.commit();
    return stored;
}

} // namespace db
