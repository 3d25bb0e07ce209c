#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// A failed statement: carries the database's own message and the statement text.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& sql = {})
        : std::runtime_error(message.toStdString()), message_(message), sql_(sql) {}
    QString message() const { return message_; }
    QString sql() const { return sql_; }

private:
    QString message_;
    QString sql_;
};

} // namespace db
