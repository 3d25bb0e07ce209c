#pragma once
#include "core/base/AppError.h"

namespace db {

// A failed statement: carries the message to show, the statement text and, when the
// database refused it, SQLite's primary result code (0 otherwise).
class DbError : public AppError {
public:
    DbError(const QString& message, const QString& sql = {}, int code = 0) : AppError(message), sql_(sql), code_(code) {}
    QString sql() const { return sql_; }
    int code() const { return code_; }
    // The database itself cannot take a write, whatever is written: a full disk (SQLITE_FULL),
    // a read-only (SQLITE_READONLY), damaged (SQLITE_CORRUPT, SQLITE_NOTADB) or unreachable
    // (SQLITE_IOERR, SQLITE_CANTOPEN) file.
    bool isStorageFault() const { return code_ == 13 || code_ == 8 || code_ == 11 || code_ == 26 || code_ == 10 || code_ == 14; }

private:
    QString sql_;
    int code_ = 0;
};

// The database file is there but is not one the program can work with (empty, damaged, of
// another program or of a newer edition): the file is left as it is, and a backup can be put
// back in its place.
class UnusableDatabase : public DbError {
public:
    using DbError::DbError;
};

} // namespace db
