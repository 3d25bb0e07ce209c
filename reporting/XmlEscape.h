#pragma once
#include <QString>

namespace xmlescape {

// Appends `s` to a byte buffer (QByteArray or std::string) as UTF-8, with the five markup
// characters escaped and what XML 1.0 cannot hold dropped. Printable ASCII, the common
// case, is copied byte by byte; anything else takes `slow`, which returns the cleaned text.
template <class Buffer, class Slow>
void appendUtf8(Buffer& out, const QString& s, Slow slow)
{
    const qsizetype n = s.size();
    const QChar* p = s.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x20 || c >= 0x7f || c == u'"' || c == u'&' || c == u'\'' || c == u'<' || c == u'>') {
            const QByteArray bytes = slow(s).toUtf8();
            out.append(bytes.constData(), bytes.size());
            return;
        }
    }
    const auto at = out.size();
    out.resize(at + n);
    auto* d = out.data() + at;
    for (qsizetype k = 0; k < n; ++k)
        d[k] = char(p[k].unicode());
}

} // namespace xmlescape
