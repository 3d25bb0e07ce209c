#include "core/db/PrefixSearch.h"
#include <QHash>
#include <algorithm>

namespace db {

namespace {
QString fold(const QString& s) { return s.toCaseFolded(); }
} // namespace

QVector<QChar> caseVariants(QChar c)
{
    static const QHash<char16_t, QVector<QChar>> byFolded = [] {
        QHash<char16_t, QVector<QChar>> h;
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            const QChar ch{char16_t(u)};
            const QChar f = ch.toCaseFolded();
            if (ch.isSurrogate() || f == ch)
                continue;
            QVector<QChar>& v = h[f.unicode()];
            if (v.isEmpty())
                v << f;
            v << ch;
        }
        for (QVector<QChar>& v : h)
            std::sort(v.begin(), v.end());
        return h;
    }();
    const QChar f = c.toCaseFolded();
    const auto it = byFolded.constFind(f.unicode());
    return it == byFolded.constEnd() ? QVector<QChar>{c} : *it;
}

namespace {

// The first row (in the field's order, ties by id) whose text begins with a prefix in any
// case. The texts that do lie in one stretch of the order per spelling of the prefix ("Cs",
// "cS", ...). The spellings are tried in text order, one character at a time, and only those
// some text begins with are followed: the first text that begins with a spelling and matches
// the whole prefix is the answer. Past a budget of lookups the search gives up.
class SpellingSearch {
public:
    SpellingSearch(const TableScope& scope, const QString& field, const QString& prefix)
        : scope_(scope), col_(scope.quotedColumn(field)), prefix_(prefix), key_(fold(prefix))
    {
    }

    // The first row whose text is at least `from`; with no `from`, the first row of all,
    // nulls first.
    std::optional<PrefixMatch> probe(const QString* from)
    {
        ++probes_;
        QString sql = QStringLiteral("SELECT id, ") + col_ + QStringLiteral(" FROM ") + scope_.quotedTable();
        QVariantList params;
        if (from) {
            sql += QStringLiteral(" WHERE ") + col_ + QStringLiteral(" >= ?") + scope_.andConditionSql();
            params << *from;
        } else if (!scope_.condition().isEmpty()) {
            sql += QStringLiteral(" WHERE (") + scope_.condition() + QLatin1Char(')');
        }
        const QVector<QVariant> q = Database::instance().keptRow(
            sql + QStringLiteral(" ORDER BY ") + col_ + QStringLiteral(", id LIMIT 1"), params + scope_.params());
        if (q.size() != 2)
            return std::nullopt;
        return PrefixMatch{q[0].toLongLong(), q[1].toString()};
    }

    // The answer; nullopt when the budget ran out.
    std::optional<PrefixMatch> run()
    {
        const std::optional<PrefixMatch> f = descend(QString(), std::nullopt);
        if (gaveUp_)
            return std::nullopt;
        return f ? *f : PrefixMatch{};
    }

private:
    static constexpr int kMaxProbes = 64;

    // A probe more, unless the budget is spent.
    std::optional<PrefixMatch> probeWithin(const QString& spelled)
    {
        if (probes_ >= kMaxProbes) {
            gaveUp_ = true;
            return std::nullopt;
        }
        return probe(&spelled);
    }

    // The first matching text among those beginning with `p`; `first` is the first text
    // beginning with `p`, if read already.
    std::optional<PrefixMatch> descend(const QString& p, const std::optional<PrefixMatch>& first)
    {
        if (first && fold(first->text).startsWith(key_))
            return first;
        const int i = int(p.size());
        if (i >= prefix_.size())
            return std::nullopt;
        // Characters with no other case are taken in one step.
        int single = i;
        while (single < prefix_.size() && caseVariants(prefix_.at(single)).size() == 1)
            ++single;
        if (single > i) {
            const QString spelled = p + prefix_.mid(i, single - i);
            const std::optional<PrefixMatch> r = first && first->text.startsWith(spelled) ? first : probeWithin(spelled);
            if (!r || !r->text.startsWith(spelled))
                return std::nullopt;
            return descend(spelled, r);
        }
        const QChar at = first && i < first->text.size() ? first->text.at(i) : QChar();
        for (QChar v : caseVariants(prefix_.at(i))) {
            if (first && i < first->text.size() && v < at)
                continue; // nothing begins so: `first` would not be the first
            const QString spelled = p + v;
            const std::optional<PrefixMatch> r = first && i < first->text.size() && v == at ? first : probeWithin(spelled);
            if (gaveUp_)
                return std::nullopt;
            if (!r || !r->text.startsWith(spelled))
                continue;
            if (std::optional<PrefixMatch> f = descend(spelled, r))
                return f;
            if (gaveUp_)
                return std::nullopt;
        }
        return std::nullopt;
    }

    const TableScope& scope_;
    const QString col_;
    const QString prefix_;
    const QString key_;
    int probes_ = 0;
    bool gaveUp_ = false;
};

} // namespace

std::optional<PrefixMatch> firstWithPrefixByIndex(const TableScope& scope, const QString& field, const QString& prefix)
{
    if (std::any_of(prefix.cbegin(), prefix.cend(), [](QChar c) { return c.isSurrogate(); }))
        return std::nullopt;
    SpellingSearch search(scope, field, prefix);
    if (prefix.isEmpty()) {
        // Nothing typed begins every row, nulls too; an empty text every row with a text.
        const std::optional<PrefixMatch> f = search.probe(prefix.isNull() ? nullptr : &prefix);
        return f ? *f : PrefixMatch{};
    }
    return search.run();
}

PrefixMatch firstWithPrefixIn(const QVector<QString>& folded, const QVector<QString>& raw, const QVector<qint64>& ids,
                              const QString& prefix, bool inOrder)
{
    const QString key = fold(prefix);
    int best = -1;
    for (int i = 0; i < folded.size(); ++i) {
        if (!folded[i].startsWith(key))
            continue;
        if (inOrder) {
            best = i;
            break;
        }
        if (best < 0) {
            best = i;
            continue;
        }
        const int c = raw[i].compare(raw[best]);
        if (c < 0 || (c == 0 && ids[i] < ids[best]))
            best = i;
    }
    return best < 0 ? PrefixMatch{} : PrefixMatch{ids[best], raw[best]};
}

std::optional<QVector<qint64>> idsByIndex(const TableScope& scope, const QString& field, const QString& key, bool ci,
                                          bool partial)
{
    const ColumnInfo& info = scope.columns().at(scope.column(field));
    const bool textColumn = info.type.contains(QLatin1String("CHAR")) || info.type.contains(QLatin1String("TEXT"));
    // SQLite's NOCASE folds only a to z: other letters are compared in memory.
    const bool ascii = std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (key.isEmpty() || !textColumn || (ci && !ascii))
        return std::nullopt;
    const QString col = TableScope::quoted(info.name);
    const QString collate = ci ? QStringLiteral(" COLLATE NOCASE") : QString();
    QString sql =
        QStringLiteral("SELECT id, ") + col + QStringLiteral(" FROM ") + scope.quotedTable() + QStringLiteral(" WHERE ");
    QVariantList params;
    if (partial) {
        // Every text that begins with the key sorts between the key and the key followed by
        // the last character there is.
        sql += col + QStringLiteral(" >= ?") + collate + QStringLiteral(" AND ") + col + QStringLiteral(" < ?") + collate;
        params << key << key + QString::fromUcs4(U"\U0010FFFF", 1);
    } else {
        sql += col + QStringLiteral(" = ?") + collate;
        params << key;
    }
    sql += scope.andConditionSql();
    params += scope.params();
    const QString k = ci ? fold(key) : key;
    QVector<qint64> found;
    QSqlQuery q = Database::instance().exec(sql, params);
    while (nextRow(q)) {
        const QString t = ci ? fold(q.value(1).toString()) : q.value(1).toString();
        if (partial ? t.startsWith(k) : t == k)
            found.append(q.value(0).toLongLong());
    }
    return found;
}

} // namespace db
