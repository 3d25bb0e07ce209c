#pragma once
#include <QString>
#include <stdexcept>

// An error the program raises with a Hungarian text for the user: every error type of the
// program derives from it, so one routine (platform::errorText) reads them all alike.
// what() gives the same text in UTF-8.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};
