#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// A failed statement: carries the message to show, the statement text and, when the
// database refused it, SQLite's primary result code (0 otherwise).
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& sql = {}, int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), sql_(sql), code_(code) {}
    QString message() const { return message_; }
    QString sql() const { return sql_; }
    int code() const { return code_; }

private:
    QString message_;
    QString sql_;
    int code_ = 0;
};

} // namespace db
