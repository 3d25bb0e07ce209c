#pragma once
#include "core/db/Record.h"
#include "core/db/TableScope.h"

namespace db {

// The record a dataset edits or appends, and which of its fields were written. Storing it
// writes only the written fields; an edit begun before a schema change goes on under the
// table's new columns.
class EditBuffer {
public:
    explicit EditBuffer(const TableScope& scope) : scope_(scope) {}

    // A new row, every field empty.
    void startNew();
    // A stored row.
    void start(Record record);
    void clear();

    // The edit as it stands, to be taken up again when what stored it was rolled back.
    struct Snapshot {
        Record record;
        QVector<bool> modified;
    };
    Snapshot snapshot() const { return {record_, modified_}; }
    void restore(const Snapshot& s);

    const Record& record() const { return record_; }
    qint64 id() const { return record_.id(); }
    // A field was written since start.
    bool isModified() const { return modified_.contains(true); }
    // Writes a field (the name checked by the caller) as it will be stored.
    void set(const QString& field, const QVariant& v);

    // Stores the written fields, as a new row or into the edited one, inside one transaction.
    // A written number that is no number throws before anything is written.
    struct Stored {
        qint64 id = -1;
        bool written = false; // a row was inserted or a field updated
    };
    Stored store(bool insert);

private:
    void followColumns();
    QVariant storedValue(int column) const;

    const TableScope& scope_;
    Record record_;
    QVector<bool> modified_;
};

} // namespace db
