#pragma once
// Qt values in failure messages, as text. The build puts this header in front of every test
// source (see tests/CMakeLists.txt): gtest settles how a type prints once per program, so a
// single source that did not see these would have a text printed as its bytes everywhere.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <ostream>

// A text streamed into a failure message (EXPECT_...() << text).
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QLatin1Char(',')).toStdString() << ']'; }
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    // Bytes that are text print as text, others as hex.
    const bool text = std::all_of(b.cbegin(), b.cend(), [](char c) { return c == '\n' || c == '\t' || uchar(c) >= 0x20; })
        && QString::fromUtf8(b).toUtf8() == b;
    if (text)
        *os << '"' << b.toStdString() << '"';
    else
        *os << "0x" << b.toHex().toStdString();
}
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << "QVariant(" << (v.isValid() ? v.typeName() : "invalid");
    if (v.isNull())
        *os << ", null";
    else if (v.canConvert<QString>())
        *os << ", \"" << v.toString().toStdString() << '"';
    *os << ')';
}
inline void PrintTo(const QDate& d, std::ostream* os)
{
    *os << (d.isValid() ? d.toString(Qt::ISODate).toStdString() : "(invalid date)");
}
inline void PrintTo(const QDateTime& d, std::ostream* os)
{
    *os << (d.isValid() ? d.toString(Qt::ISODateWithMs).toStdString() : "(invalid date-time)");
}
