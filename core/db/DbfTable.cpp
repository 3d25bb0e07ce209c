/*
 * Reads and writes dBase III work files through shapelib's DBF handle, with fields addressed by
 * name. create() or open() takes a handle, the typed getters and setters read and write one field
 * of one record, and each failing write throws DbError through check(). A table that was written
 * is closed with finish(), which also compares the file's size on disk with what its header,
 * fields and records require.
 */
#include "core/db/DbfTable.h"
#include "core/db/DbError.h"
#include "core/db/Record.h"
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <shapefil.h>

namespace db {

// The header keeps the handle untyped, so every library call converts it here.
static DBFHandle h(void* p) { return static_cast<DBFHandle>(p); }

DbfTable::~DbfTable() { close(); }

void DbfTable::close()
{
    if (handle_) {
        DBFClose(h(handle_));
        handle_ = nullptr;
    }
}

void DbfTable::finish()
{
    if (!handle_)
        return;
    // dBase III: a 32-byte header, 32 bytes per field and a terminator, then the records of
    // a deletion flag and the fields' widths.
    const int fields = fieldCount();
    qint64 recordLength = 1;
    for (int i = 0; i < fields; ++i)
        recordLength += field(i).width;
    // For example, fields of width 10 and 8 give a record length of 19. Three records then need 32
    // + 64 + 1 + 57 = 154 bytes.
    const qint64 expected = 32 + 32 * qint64(fields) + 1 + qint64(recordCount()) * recordLength;
    close();
    // Measured after close(), once the library has let go of the file. Only a shorter file throws.
    if (QFileInfo(path_).size() < expected)
        throw DbError(
            QStringLiteral("A(z) %1 munkafájl írása nem sikerült: a lemez megtelt, vagy a fájl nem írható.").arg(path_));
}

void DbfTable::create(const QString& path, const QVector<DbfField>& fields)
{
    close();
    // Any old file at the path is removed first, so the new table does not inherit its contents.
    QFile::remove(path);
    path_ = path;
    handle_ = DBFCreate(QFile::encodeName(path).constData());
    if (!handle_)
        throw DbError(QStringLiteral("A(z) %1 munkafájl nem hozható létre.").arg(path));
    for (const DbfField& f : fields) {
        const QByteArray name = f.name.toLatin1();
        // Field names are written as Latin-1. If any field fails, the handle is closed before the
        // throw, leaving no half-made table open.
        if (DBFAddNativeFieldType(h(handle_), name.constData(), f.type, f.width, f.decimals) < 0) {
            close();
            throw DbError(QStringLiteral("A(z) %1 munkafájl %2 mezője nem hozható létre.").arg(path, f.name));
        }
    }
}

void DbfTable::open(const QString& path, bool writable)
{
    close();
    path_ = path;
    // Read-only uses "rb"; writing updates the file in place with "rb+".
    handle_ = DBFOpen(QFile::encodeName(path).constData(), writable ? "rb+" : "rb");
    if (!handle_)
        throw DbError(QStringLiteral("A(z) %1 munkafájl nem nyitható meg.").arg(path));
}

int DbfTable::recordCount() const { return handle_ ? DBFGetRecordCount(h(handle_)) : 0; }
int DbfTable::fieldCount() const { return handle_ ? DBFGetFieldCount(h(handle_)) : 0; }

DbfField DbfTable::field(int i) const
{
    // Sized by the library's longest field name plus one and zero-filled, so the name is always
    // terminated. The table must be open and i a valid index.
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0, decimals = 0;
    DBFGetFieldInfo(h(handle_), i, name, &width, &decimals);
    return {QString::fromLatin1(name), DBFGetNativeFieldType(h(handle_), i), width, decimals};
}

int DbfTable::fieldIndex(const QString& name) const
{
    return handle_ ? DBFGetFieldIndex(h(handle_), name.toLatin1().constData()) : -1;
}

int DbfTable::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("A(z) %1 munkafájlban nincs %2 mező.").arg(path_, name));
    return i;
}

void DbfTable::check(int ok, const QString& what) const
{
    // The shapelib write calls used here report failure as 0.
    if (!ok)
        throw DbError(QStringLiteral("A(z) %1 munkafájl írása nem sikerült (%2): a lemez megtelt, vagy a fájl nem "
                                     "írható.")
                          .arg(path_, what));
}

int DbfTable::appendRecord()
{
    // The new record's index is the current count, since records are numbered from 0. A table with
    // no fields writes nothing, so no record is added.
    const int row = recordCount();
    // A record comes into being with its first written field; every field starts empty.
    for (int i = 0; i < fieldCount(); ++i)
        check(DBFWriteNULLAttribute(h(handle_), row, i), QStringLiteral("új sor"));
    return row;
}

QString DbfTable::text(int row, const QString& field) const
{
    const char* s = DBFReadStringAttribute(h(handle_), row, requireField(field));
    QString t = s ? QString::fromUtf8(s) : QString();
    // Only trailing padding spaces are cut. Leading spaces are part of the value.
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

double DbfTable::number(int row, const QString& field) const
{
    return DBFReadDoubleAttribute(h(handle_), row, requireField(field));
}

bool DbfTable::logical(int row, const QString& field) const
{
    const char* s = DBFReadLogicalAttribute(h(handle_), row, requireField(field));
    // Only T, t, Y or y read as true. An empty or missing value reads as false.
    return s && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

QDate DbfTable::date(int row, const QString& field) const
{
    const char* s = DBFReadStringAttribute(h(handle_), row, requireField(field));
    // An empty or malformed field gives an invalid QDate.
    return s ? QDate::fromString(QString::fromLatin1(s).trimmed(), QStringLiteral("yyyyMMdd")) : QDate();
}

void DbfTable::setText(int row, const QString& field, const QString& value)
{
    const int i = requireField(field);
    int width = 0, decimals = 0;
    DBFGetFieldInfo(h(handle_), i, nullptr, &width, &decimals);
    // Cut to the field's width in bytes, at a character boundary, so no UTF-8 sequence is split.
    const QByteArray bytes = truncateUtf8(value, width).toUtf8();
    check(DBFWriteStringAttribute(h(handle_), row, i, bytes.constData()), field);
}

// For example, width 8 with 2 decimals takes 12345.67 and -1234.56 (8 characters each), but not
// 123456.7, which is written "123456.70" (9 characters). NaN and infinities never fit.
bool DbfTable::fits(const DbfField& f, double value)
{
    // Written as "%*.*f": a number whose text is wider would be cut to a different number.
    return std::isfinite(value) && QByteArray::number(value, 'f', f.decimals).size() <= f.width;
}

void DbfTable::setNumber(int row, const QString& field, double value)
{
    const int i = requireField(field);
    if (!fits(this->field(i), value))
        throw DbError(QStringLiteral("A(z) %1 szám túl nagy a(z) %2 munkafájl %3 mezőjéhez.")
                          .arg(QString::number(value, 'g', 17), path_, field));
    check(DBFWriteDoubleAttribute(h(handle_), row, i, value), field);
}

bool DbfTable::setNumberIfFits(int row, const QString& field, double value)
{
    const int i = requireField(field);
    if (!fits(this->field(i), value)) {
        // A value too wide leaves the field empty rather than cut. The caller learns of this from
        // the false result.
        check(DBFWriteNULLAttribute(h(handle_), row, i), field);
        return false;
    }
    check(DBFWriteDoubleAttribute(h(handle_), row, i, value), field);
    return true;
}

bool DbfTable::isNull(int row, const QString& field) const { return DBFIsAttributeNULL(h(handle_), row, requireField(field)); }

void DbfTable::setLogical(int row, const QString& field, bool value)
{
    // Stored as 'T' or 'F', which logical() reads back as true or false.
    check(DBFWriteLogicalAttribute(h(handle_), row, requireField(field), value ? 'T' : 'F'), field);
}

void DbfTable::setDate(int row, const QString& field, const QDate& value)
{
    const int i = requireField(field);
    if (!value.isValid()) {
        // An invalid date clears the field instead of writing a bad text.
        check(DBFWriteNULLAttribute(h(handle_), row, i), field);
        return;
    }
    // Written as the raw eight characters: shapelib would format a date field as a number.
    QByteArray s = value.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    check(DBFWriteAttributeDirectly(h(handle_), row, i, s.data()), field);
}

} // namespace db
