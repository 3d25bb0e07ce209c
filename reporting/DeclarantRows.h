#pragma once
#include "core/db/Record.h"
#include <QString>
#include <QVector>

// The rows of a declarant table of the PTGSZLAH form (mailing address, cash-receiving
// places), with one current row, as a record navigator moves over them. These tables have
// no key column, so rows are named by SQLite's own row number. An edit is written when the
// row is left or saved.
class DeclarantRows : public db::FieldReader {
public:
    explicit DeclarantRows(QString table);

    QString tableName() const { return table_; }
    void load(); // reads every row; the first becomes current
    int count() const { return int(rows_.size()); }
    int pos() const { return pos_; } // -1 when empty
    void moveTo(int row);            // saves a pending edit first
    void first() { moveTo(0); }
    void prior() { moveTo(pos_ - 1); }
    void next() { moveTo(pos_ + 1); }
    void last() { moveTo(count() - 1); }

    QVariant value(const QString& field) const override; // current row; empty when none
    QVariant valueAt(int row, const QString& field) const;
    void setValue(const QString& field, const QVariant& v); // a new row when there is none
    bool isModified() const { return modified_; }

    void append(); // a new empty row at the end, current (stored when saved)
    void remove(); // deletes the current row
    void save();   // stores the current row's edit
    void cancel(); // drops it

private:
    struct Row {
        qint64 rowid = -1; // -1: not stored yet
        QVector<QVariant> values;
    };
    int column(const QString& field) const;

    QString table_;
    QVector<Row> rows_;
    int pos_ = -1;
    bool modified_ = false;
    Row saved_; // the current row before its edit
};
