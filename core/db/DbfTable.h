#pragma once
#include <QDate>
#include <QString>
#include <QVector>

namespace db {

// One field of a dBase III table: C text, N number, L logical, D date.
struct DbfField {
    QString name;
    char type = 'C';
    int width = 10;
    int decimals = 0;
};

// A dBase III table on disk (the item work files). Text is stored as UTF-8, cut at a
// character boundary to the field's width. Errors throw DbError with a Hungarian text.
class DbfTable {
public:
    DbfTable() = default;
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // A new, empty table (an existing file is replaced).
    void create(const QString& path, const QVector<DbfField>& fields);
    void open(const QString& path, bool writable);
    void close();
    // Closes a table written here and checks that all of it reached the disk (a full disk
    // leaves the file short without a word from the library); throws DbError when not.
    void finish();
    bool isOpen() const { return handle_ != nullptr; }

    int recordCount() const;
    int fieldCount() const;
    DbfField field(int i) const;
    int fieldIndex(const QString& name) const; // -1 when missing

    int appendRecord(); // index of the new, blank record

    QString text(int row, const QString& field) const;
    double number(int row, const QString& field) const;
    bool logical(int row, const QString& field) const;
    QDate date(int row, const QString& field) const;

    void setText(int row, const QString& field, const QString& value);
    void setNumber(int row, const QString& field, double value);
    // As setNumber, but a number too wide for the field leaves it empty and returns false.
    bool setNumberIfFits(int row, const QString& field, double value);
    // A number field of this shape holds the value without cutting it.
    static bool fits(const DbfField& f, double value);
    bool isNull(int row, const QString& field) const;
    void setLogical(int row, const QString& field, bool value);
    void setDate(int row, const QString& field, const QDate& value);

private:
    int requireField(const QString& name) const;
    void check(int ok, const QString& what) const;

    void* handle_ = nullptr; // shapelib's DBFHandle
    QString path_;
};

} // namespace db
