/*
 * Maintenance on the customer and product tables. Each operation runs inside one transaction,
 * committed only after all its statements have run.
 */
#include "core/maintenance/MasterData.h"
#include "core/db/Database.h"
#include <QVector>

namespace maintenance {

int fillAddressNames(const std::function<void(int, int, const QString&)>& progress)
{
    db::Database& d = db::Database::instance();
    struct Row {
        qint64 id;
        QString name;
    };
    // All ids and names are read into memory first, so the select is finished before any row is
    // updated.
    QVector<Row> rows;
    QSqlQuery q = d.exec(QStringLiteral("SELECT id, NEV1 FROM ugyfelek ORDER BY id"));
    while (db::nextRow(q))
        rows.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    db::Transaction t;
    for (int i = 0; i < rows.size(); ++i) {
        if (progress)
            progress(i, int(rows.size()), rows[i].name);
        // COALESCE turns a NULL CIM into an empty string, so every row gets a value and any
        // earlier one is overwritten.
        d.exec(QStringLiteral("UPDATE ugyfelek SET r_cimnev = COALESCE(CIM, '') WHERE id = ?"), {rows[i].id});
    }
    t.commit();
    return int(rows.size());
}

void deleteMasterDataRows()
{
    db::Database& d = db::Database::instance();
    db::Transaction t;
    d.exec(QStringLiteral("DELETE FROM cikktorzs"));
    d.exec(QStringLiteral("DELETE FROM ugyfelek"));
    t.commit();
}

} // namespace maintenance
