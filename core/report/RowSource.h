#pragma once
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace db {
class Dataset;
class Record;
class FieldReader;
} // namespace db

namespace report {

// Rows that a report reads: a cursor with named fields (names are case-insensitive).
// The report walks a data band's source with first()/next(); sources no band walks
// stay on their first row, so a one-row source serves the fields of headers.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual bool hasField(const QString& name) const = 0;
    // The current row's value; a null value at eof.
    virtual QVariant field(const QString& name) const = 0;
    // Sources with fixed columns may answer by position, which spares a name lookup on
    // every row: fieldIndex() is asked once (-1: by name only), fieldAt() for every row.
    virtual int fieldIndex(const QString& name) const { return -1; }
    virtual QVariant fieldAt(int index) const { return {}; }
};

// Derived values computed from a dataset row (calculated columns of a register).
struct ComputedField {
    QString name;
    std::function<QVariant(const db::FieldReader&)> compute;
};

// The rows of a dataset in its current filter and order, read without moving the
// dataset's own current row; or only its current row (an invoice header).
class DatasetRowSource : public RowSource {
public:
    enum class Rows { All, CurrentOnly };
    explicit DatasetRowSource(const db::Dataset& dataset, QList<ComputedField> computed = {}, Rows rows = Rows::All);
    void first() override;
    void next() override;
    bool eof() const override;
    bool hasField(const QString& name) const override;
    QVariant field(const QString& name) const override;

private:
    const db::FieldReader* reader() const;

    const db::Dataset& dataset_;
    QList<ComputedField> computed_;
    Rows rows_;
    int row_ = 0;
};

// Rows held in memory, e.g. computed sums or a print row built by the program.
// The field list is given, or taken from the first row.
class MapRowSource : public RowSource {
public:
    explicit MapRowSource(QList<QVariantMap> rows = {}, const QStringList& fields = {});
    void setRows(QList<QVariantMap> rows);
    // Called by first(): a detail source re-reads its rows for the master's current row.
    void setReload(std::function<QList<QVariantMap>()> reload) { reload_ = std::move(reload); }
    void first() override;
    void next() override;
    bool eof() const override { return row_ >= rows_.size(); }
    bool hasField(const QString& name) const override;
    QVariant field(const QString& name) const override;

private:
    void index();

    QList<QVariantMap> rows_;
    QStringList declared_;
    QHash<QString, QString> keys_; // folded name -> key as stored in the rows
    std::function<QList<QVariantMap>()> reload_;
    int row_ = 0;
};

// The rows of one SELECT with bound values, read as the report walks them (each row once,
// forward only: a list of a hundred thousand invoices is never held twice); first() after
// the walk runs the statement again. The columns are the query's own (their aliases),
// looked up case-insensitively.
class QueryRowSource : public RowSource {
public:
    // Throws db::DbError when the statement fails.
    QueryRowSource(const QString& sql, const QVariantList& params = {});
    void first() override;
    void next() override;
    bool eof() const override { return eof_; }
    bool hasField(const QString& name) const override { return index_.contains(name.toCaseFolded()); }
    QVariant field(const QString& name) const override;
    int fieldIndex(const QString& name) const override { return index_.value(name.toCaseFolded(), -1); }
    QVariant fieldAt(int index) const override
    {
        return eof_ || index < 0 || index >= columns_ ? QVariant() : query_.value(index);
    }

private:
    QString sql_;
    QVariantList params_;
    QSqlQuery query_;
    QHash<QString, int> index_;
    int columns_ = 0;
    bool moved_ = false; // past the first row since the statement ran
    bool eof_ = true;
};

} // namespace report
