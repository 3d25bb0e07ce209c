#pragma once
#include <optional>
#include "core/db/Database.h"
#include <QDate>
#include <QDateTime>
#include <QVariant>
#include <QVector>

namespace db {

// Typed reading of named fields, shared by a stored row and a dataset's current row.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual QVariant value(const QString& field) const = 0;

    // Text as a dataset field gives it: a VARCHAR(N) column yields at most 4 x N bytes of UTF-8.
    QString text(const QString& field) const;
    double number(const QString& field) const { return value(field).toDouble(); }
    qint64 integer(const QString& field) const;
    bool boolean(const QString& field) const;
    QDate date(const QString& field) const;
    QDateTime dateTime(const QString& field) const;
    bool isNull(const QString& field) const;

protected:
    virtual int declaredLength(const QString& field) const { return 0; }
};

// One row of a table, values in column order.
class Record : public FieldReader {
public:
    Record() = default;
    Record(ColumnsPtr columns, QVector<QVariant> values) : columns_(std::move(columns)), values_(std::move(values)) {}
    QVariant value(const QString& field) const override;
    QVariant at(int i) const { return i >= 0 && i < values_.size() ? values_[i] : QVariant(); }
    const QVector<QVariant>& values() const { return values_; }
    QVector<QVariant>& values() { return values_; }
    const Columns* columns() const { return columns_.get(); }
    const ColumnsPtr& sharedColumns() const { return columns_; }
    // The same values laid out under another column list, matched by name; columns the
    // other list adds are empty.
    Record reshaped(ColumnsPtr other) const;
    qint64 id() const { return value(QStringLiteral("id")).toLongLong(); }

protected:
    int declaredLength(const QString& field) const override;

private:
    ColumnsPtr columns_;
    QVector<QVariant> values_;
};

QString truncateUtf8(const QString& s, int maxBytes);
QDate parseDate(const QVariant& v);
QDateTime parseDateTime(const QVariant& v);

// A number written as text, with a decimal point or comma and thousands grouped by blanks
// (normal or no-break) as the screen shows them; a null value for an empty text;
// empty when the text is no number ("nan" and "inf" included).
std::optional<QVariant> numberFromText(const QString& text);

} // namespace db
