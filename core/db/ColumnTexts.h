#pragma once
#include "core/db/Record.h"
#include "core/db/TableScope.h"
#include <QHash>
#include <map>
#include <optional>

namespace db {

// The texts of single columns of a dataset, kept in memory for the text filter, the search
// that has no index to go by and the callers that want a whole column. A column is read once,
// for every row of the scope, and kept until the rows are read again; a posted or deleted
// row is followed.
class ColumnTexts {
public:
    explicit ColumnTexts(const TableScope& scope) : scope_(scope) {}

    // One column's text by row id (case-folded on request); `rows` is a hint of how many.
    const QHash<qint64, QString>& byId(const QString& field, bool folded = false, qsizetype rows = 0);
    // One column's texts parallel to these ids (the rows shown), kept until forgetOrder().
    const QVector<QString>& inOrder(const QString& field, bool folded, const QVector<qint64>& ids);

    // The rows shown changed: texts kept in their order are dropped.
    void forgetOrder() { inOrder_.clear(); }
    // The rows were read again: everything is dropped.
    void forget()
    {
        byId_.clear();
        inOrder_.clear();
    }
    bool holdsAny() const { return !byId_.empty(); }
    // A row was posted: its texts as now stored (none when it is gone).
    void written(qint64 id, const std::optional<Record>& row);
    void removed(qint64 id);

    static QString fold(const QString& s) { return s.toCaseFolded(); }

private:
    const TableScope& scope_;
    // std::map: references handed out stay valid while further columns are added
    std::map<QString, QHash<qint64, QString>> byId_;
    std::map<QString, QVector<QString>> inOrder_;
};

} // namespace db
