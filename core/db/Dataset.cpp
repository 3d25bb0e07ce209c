#include "core/db/Dataset.h"
#include <QSet>
#include <functional>
#include <algorithm>
#include <cmath>

namespace db {

namespace {
// Rows read with one that is asked for: a screen of a grid above and below it, whichever
// way the grid scrolled to show it.
constexpr int kAbove = 40;
constexpr int kBelow = 60;
// Rows kept read: a few screens of every grid on the dataset. Memory stays flat however many
// rows a user pages through.
constexpr int kCacheLimit = 5000;

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Texts in SQLite's order (code points), which differs from QString's only past U+FFFF.
int compareCodePoints(const QString& a, const QString& b)
{
    const auto surrogate = [](QChar c) { return c.isSurrogate(); };
    if (std::none_of(a.cbegin(), a.cend(), surrogate) && std::none_of(b.cbegin(), b.cend(), surrogate))
        return a.compare(b);
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    return std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend()) ? -1 : x == y ? 0 : 1;
}

// Where a text stands between two others, as a fraction from their first characters: which
// end a count starts from.
double between(const QString& lo, const QString& t, const QString& hi)
{
    const auto value = [](const QString& s, int from) {
        double v = 0, scale = 1;
        for (int i = from; i < from + 3; ++i) {
            scale /= 65536.0;
            v += (i < s.size() ? s.at(i).unicode() : 0) * scale;
        }
        return v;
    };
    int common = 0;
    while (common < lo.size() && common < hi.size() && lo.at(common) == hi.at(common))
        ++common;
    const double a = value(lo, common), b = value(hi, common), x = value(t, common);
    return b > a ? (x - a) / (b - a) : 0.5;
}

// Every character whose case folding is that of `c`, in text order: "A", "a" for "a"; "K",
// "k" and the Kelvin sign for "k". Folding takes one character to one character.
QVector<QChar> variantsOf(QChar c)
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

} // namespace

Dataset::Dataset(const QString& table, QObject* parent) : QObject(parent), table_(table) {}

Dataset::~Dataset() = default;

const Columns& Dataset::columns() const
{
    return *sharedColumns();
}

ColumnsPtr Dataset::sharedColumns() const
{
    auto& database = Database::instance();
    if (!columns_ || columnsGeneration_ != database.schemaGeneration()) {
        columns_ = database.columnsOf(table_);
        columnsGeneration_ = database.schemaGeneration();
    }
    return columns_;
}

int Dataset::column(const QString& field) const
{
    const int i = columns().indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("Ismeretlen mező: %1.%2").arg(table_, field));
    return i;
}

int Dataset::declaredLength(const QString& field) const
{
    return columns().at(column(field)).length;
}

void Dataset::setOrder(const QStringList& cols)
{
    for (const QString& c : cols)
        column(c.startsWith(QLatin1Char('-')) ? c.mid(1) : c);
    postPending();
    order_ = cols;
    if (isOpen())
        refresh();
}

void Dataset::setCondition(const QString& where, const QVariantList& params)
{
    postPending();
    where_ = where;
    whereParams_ = params;
    if (isOpen())
        refresh();
}

void Dataset::setFilter(Predicate filter)
{
    postPending();
    filter_ = std::move(filter);
    if (isOpen())
        refresh();
}

void Dataset::setTextFilter(const QString& field, TextTest test)
{
    if (test)
        column(field);
    postPending();
    textFilterField_ = test ? field : QString();
    textFilter_ = std::move(test);
    if (!isOpen())
        return;
    const qint64 id = currentId();
    // Rows still counted but not all read have had no filter: clearing changes nothing.
    if (textFilter_ || idsComplete_) {
        readAllIds();
        applyTextFilter();
    }
    emit reset();
    if (!(id >= 0 && moveToId(id)))
        setPos(ids_.isEmpty() ? -1 : 0);
    emit currentChanged();
}

void Dataset::applyTextFilter()
{
    invalidateKeys();
    if (!textFilter_) {
        ids_ = allIds_;
        return;
    }
    const QString key = textFilterField_.toLower();
    auto it = allTexts_.find(key);
    if (it == allTexts_.end()) {
        const QHash<qint64, QString>& byId = textsById(textFilterField_);
        QVector<QString> texts;
        texts.reserve(allIds_.size());
        for (qint64 id : std::as_const(allIds_))
            texts.append(byId.value(id));
        it = allTexts_.emplace(key, std::move(texts)).first;
    }
    const QVector<QString>& texts = it->second;
    QVector<qint64> kept;
    kept.reserve(allIds_.size());
    for (int i = 0; i < allIds_.size(); ++i)
        if (textFilter_(texts[i]))
            kept.append(allIds_[i]);
    ids_ = std::move(kept);
}

const QHash<qint64, QString>& Dataset::textsById(const QString& field, bool folded) const
{
    const QString key = field.toLower() + (folded ? QStringLiteral("|f") : QString());
    auto it = texts_.find(key);
    if (it != texts_.end())
        return it->second;
    if (folded) {
        QHash<qint64, QString> byId = textsById(field, false);
        for (auto t = byId.begin(); t != byId.end(); ++t)
            *t = fold(*t);
        return texts_.emplace(key, std::move(byId)).first->second;
    }
    const QString colName = columns().at(column(field)).name;
    QHash<qint64, QString> byId;
    byId.reserve(allIds_.size());
    QString sql = QStringLiteral("SELECT id, ") + quoted(colName) + QStringLiteral(" FROM ") + quoted(table_);
    if (!where_.isEmpty())
        sql += QStringLiteral(" WHERE ") + where_;
    QSqlQuery q = Database::instance().exec(sql, whereParams_);
    while (q.next())
        byId.insert(q.value(0).toLongLong(), q.value(1).toString());
    return texts_.emplace(key, std::move(byId)).first->second;
}

QString Dataset::orderSql(bool reversed) const
{
    QStringList parts;
    const QString asc = reversed ? QStringLiteral(" DESC") : QString();
    const QString desc = reversed ? QString() : QStringLiteral(" DESC");
    for (const QString& c : order_) {
        if (c.startsWith(QLatin1Char('-')))
            parts << quoted(columns().at(column(c.mid(1))).name) + desc;
        else
            parts << quoted(columns().at(column(c)).name) + asc;
    }
    parts << QStringLiteral("id") + asc;
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString Dataset::selectIdsSql(bool reversed) const
{
    QString sql = QStringLiteral("SELECT %1 FROM ") + quoted(table_);
    if (!where_.isEmpty())
        sql += QStringLiteral(" WHERE ") + where_;
    return sql + orderSql(reversed);
}

void Dataset::loadIds()
{
    readStamp_ = Database::instance().stamp();
    readIds();
    allIds_ = idsComplete_ ? ids_.vector() : QVector<qint64>();
    texts_.clear();
    allTexts_.clear();
    if (textFilter_)
        applyTextFilter();
}

void Dataset::readIds()
{
    ids_.clear();
    invalidateKeys();
    cache_.clear();
    auto& database = Database::instance();
    if (!filter_ && !textFilter_) {
        QString sql = QStringLiteral("SELECT count(*) FROM ") + quoted(table_);
        if (!where_.isEmpty())
            sql += QStringLiteral(" WHERE ") + where_;
        const int n = database.count(sql, whereParams_);
        ids_.resetUnknown(n);
        idsComplete_ = n == 0;
        return;
    }
    idsComplete_ = true;
    if (!filter_) {
        QSqlQuery q = database.exec(selectIdsSql().arg(QStringLiteral("id")), whereParams_);
        while (q.next())
            ids_.append(q.value(0).toLongLong());
        return;
    }
    const ColumnsPtr cols = sharedColumns();
    QSqlQuery q = database.exec(selectIdsSql().arg(QStringLiteral("*")), whereParams_);
    const int n = cols->count();
    const int idCol = cols->indexOf(QStringLiteral("id"));
    while (q.next()) {
        QVector<QVariant> vals(n);
        for (int i = 0; i < n; ++i)
            vals[i] = q.value(i);
        Record r(cols, std::move(vals));
        if (filter_(r)) {
            const qint64 id = r.at(idCol).toLongLong();
            ids_.append(id);
            if (cache_.size() < kCacheLimit)
                cache_.insert(id, std::move(r));
        }
    }
}

void Dataset::readAllIds() const
{
    if (idsComplete_)
        return;
    QVector<qint64> all;
    all.reserve(ids_.size());
    QSqlQuery q = Database::instance().exec(selectIdsSql().arg(QStringLiteral("id")), whereParams_);
    while (q.next())
        all.append(q.value(0).toLongLong());
    // Rows written meanwhile through another dataset on the table come in as they are now;
    // the current row keeps its id where it still can.
    const qint64 current = pos_ >= 0 && pos_ < ids_.size() ? ids_[pos_] : kUnknown;
    ids_ = std::move(all);
    allIds_ = ids_.vector();
    idsComplete_ = true;
    if (ids_.isEmpty()) {
        const_cast<Dataset*>(this)->pos_ = -1;
    } else if (pos_ >= ids_.size() || (current != kUnknown && ids_[pos_] != current)) {
        const int at = current == kUnknown ? -1 : int(ids_.indexOf(current));
        const_cast<Dataset*>(this)->pos_ = at >= 0 ? at : qBound(0, pos_, int(ids_.size()) - 1);
    }
}

void Dataset::ensureIds(int firstRow, int lastRow) const
{
    if (idsComplete_)
        return;
    const int n = int(ids_.size());
    firstRow = qMax(0, firstRow);
    lastRow = qMin(n - 1, lastRow);
    while (firstRow <= lastRow && ids_[firstRow] != kUnknown)
        ++firstRow;
    while (lastRow >= firstRow && ids_[lastRow] != kUnknown)
        --lastRow;
    if (firstRow > lastRow)
        return;
    // One window around the rows asked for, read from the nearer end of the order; a
    // window next to one already read continues from its last id (rows in id order).
    constexpr int kWindow = 500;
    int lo = firstRow, hi = lastRow;
    if (hi - lo + 1 < kWindow) {
        lo = qMax(0, lo - kWindow / 4);
        hi = qMin(n - 1, qMax(lastRow, lo + kWindow - 1));   // the rows asked for, all of them
        lo = qMax(0, qMin(lo, hi - kWindow + 1));
    }
    while (ids_[lo] != kUnknown)
        ++lo;
    while (ids_[hi] != kUnknown)
        --hi;
    const bool byId = order_.isEmpty();
    const bool afterKnown = byId && lo > 0 && ids_[lo - 1] != kUnknown;
    const bool beforeKnown = byId && hi + 1 < n && ids_[hi + 1] != kUnknown;
    const bool reversed = beforeKnown || (!afterKnown && lo > n - 1 - hi);
    QString sql = QStringLiteral("SELECT id FROM ") + quoted(table_);
    QStringList conditions;
    QVariantList params;
    if (!where_.isEmpty()) {
        conditions << QLatin1Char('(') + where_ + QLatin1Char(')');
        params += whereParams_;
    }
    int offset = reversed ? n - 1 - hi : lo;
    if (afterKnown && !reversed) {
        conditions << QStringLiteral("id > ?");
        params << ids_[lo - 1];
        offset = 0;
    } else if (beforeKnown) {
        conditions << QStringLiteral("id < ?");
        params << ids_[hi + 1];
        offset = 0;
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += orderSql(reversed) + QStringLiteral(" LIMIT ? OFFSET ?");
    params << hi - lo + 1 << offset;
    QSqlQuery q = Database::instance().exec(sql, params);
    int row = reversed ? hi : lo;
    while (q.next() && row >= lo && row <= hi) {
        ids_.set(row, q.value(0).toLongLong());
        row += reversed ? -1 : 1;
    }
    if (reversed ? row >= lo : row <= hi) {
        // Fewer rows than counted: the table changed through another dataset.
        readAllIds();
    }
}

const QVector<qint64>& Dataset::ids() const
{
    readAllIds();
    return ids_.vector();
}

int Dataset::rowOf(qint64 id) const
{
    if (!idsComplete_) {
        if (const qsizetype at = ids_.indexOf(id); at >= 0)
            return int(at);
        if (const std::optional<int> row = rowByCount(id))
            return *row;
    }
    readAllIds();
    return int(ids_.indexOf(id));
}

std::optional<int> Dataset::rowByCount(qint64 id) const
{
    if (idsComplete_ || filter_ || textFilter_ || order_.size() > 1
        || (!order_.isEmpty() && order_.first().startsWith(QLatin1Char('-'))))
        return std::nullopt;
    auto& database = Database::instance();
    const QString from = QStringLiteral(" FROM ") + quoted(table_) + QStringLiteral(" WHERE ");
    const QString cond = where_.isEmpty() ? QString() : QStringLiteral(" AND (") + where_ + QLatin1Char(')');
    const QString col = order_.isEmpty() ? QStringLiteral("id") : quoted(columns().at(column(order_.first())).name);
    const QVector<QVariant> found = database.keptRow(QStringLiteral("SELECT ") + col + from + QStringLiteral("id = ?") + cond,
                                                     QVariantList{id} + whereParams_);
    if (found.isEmpty())
        return -1;
    const QVariant key = found.first();
    // Rows before it in the order: those of a smaller key (nulls first), then those of the
    // same key with a smaller id.
    qint64 before = 0;
    if (order_.isEmpty()) {
        before = database.keptRow(QStringLiteral("SELECT count(*)") + from + QStringLiteral("id < ?") + cond,
                                  QVariantList{id} + whereParams_).value(0).toLongLong();
    } else if (key.isNull()) {
        before = database.keptRow(QStringLiteral("SELECT count(*)") + from + col + QStringLiteral(" IS NULL AND id < ?") + cond,
                                  QVariantList{id} + whereParams_).value(0).toLongLong();
    } else if (const std::optional<qint64> near = countFromAnchors(col, key, id)) {
        before = *near;
    } else {
        const QString count = QStringLiteral("(SELECT count(*)") + from;
        before = database.keptRow(QStringLiteral("SELECT ") + count + col + QStringLiteral(" IS NULL") + cond
                                      + QStringLiteral(") + ") + count + col + QStringLiteral(" < ?") + cond
                                      + QStringLiteral(") + ") + count + col + QStringLiteral(" = ? AND id < ?") + cond
                                      + QLatin1Char(')'),
                                  whereParams_ + QVariantList{key} + whereParams_ + QVariantList{key, id} + whereParams_)
                     .value(0).toLongLong();
    }
    const int n = int(ids_.size());
    if (before >= n || (ids_[before] != kUnknown && ids_[before] != id))
        return std::nullopt;   // the table changed through another dataset: read every id
    const int row = int(before);
    ids_.set(row, id);
    if (key.typeId() == QMetaType::QString) {
        const auto at = std::lower_bound(anchors_.begin(), anchors_.end(), row, [](const Anchor& a, int r) { return a.row < r; });
        if (at == anchors_.end() || at->row != row)
            anchors_.insert(at, Anchor{row, key.toString(), id});
    }
    if (key.isNull() && !order_.isEmpty())
        return row;
    // The rows around it, for the grid that shows it: read from its key on, both ways.
    const auto fill = [&](bool after, int limit) {
        if (limit <= 0)
            return;
        const QString keyCond = order_.isEmpty() ? (after ? QStringLiteral("id > ?") : QStringLiteral("id < ?"))
                                                 : QStringLiteral("(") + col + (after ? QStringLiteral(", id) > (?, ?)") : QStringLiteral(", id) < (?, ?)"));
        const QVariantList keyParams = order_.isEmpty() ? QVariantList{id} : QVariantList{key, id};
        const QVector<QVariant> got = database.keptColumn(QStringLiteral("SELECT id") + from + keyCond + cond + orderSql(!after)
                                                              + QStringLiteral(" LIMIT ?"),
                                                          keyParams + whereParams_ + QVariantList{limit});
        int r = after ? row + 1 : row - 1;
        for (const QVariant& v : got) {
            if (r < 0 || r >= n)
                break;
            const qint64 at = v.toLongLong();
            if (ids_[r] != kUnknown && ids_[r] != at)
                break;
            ids_.set(r, at);
            r += after ? 1 : -1;
        }
    };
    fill(true, qMin(n - 1 - row, kBelow + kAbove));
    fill(false, qMin(row, kAbove + kBelow / 2));
    return row;
}

// Rows before a (text key, id) counted from the nearest rows whose place is known: the last
// row, and the rows placed before. Only the rows between are stepped over.
std::optional<qint64> Dataset::countFromAnchors(const QString& col, const QVariant& keyValue, qint64 id) const
{
    if (keyValue.typeId() != QMetaType::QString || !where_.isEmpty())
        return std::nullopt;
    auto& database = Database::instance();
    const QString t = quoted(table_);
    const int n = int(ids_.size());
    if (anchors_.empty()) {
        // The first and the last row: the first when no row has a null key.
        for (const bool last : {false, true}) {
            const QVector<QVariant> q = database.keptRow(QStringLiteral("SELECT ") + col + QStringLiteral(", id FROM ") + t
                                                         + QStringLiteral(" ORDER BY ") + col
                                                         + (last ? QStringLiteral(" DESC, id DESC") : QStringLiteral(", id"))
                                                         + QStringLiteral(" LIMIT 1"));
            if (q.size() != 2 || q[0].typeId() != QMetaType::QString)
                continue;
            const int row = last ? n - 1 : 0;
            const qint64 at = q[1].toLongLong();
            if (ids_[row] != kUnknown && ids_[row] != at)
                return std::nullopt;
            ids_.set(row, at);
            if (anchors_.empty() || anchors_.back().row != row)
                anchors_.push_back(Anchor{row, q[0].toString(), at});
        }
        if (anchors_.empty())
            return std::nullopt;
    }
    const QString key = keyValue.toString();
    const auto less = [](const QString& ak, qint64 aid, const QString& bk, qint64 bid) {
        const int c = compareCodePoints(ak, bk);
        return c < 0 || (c == 0 && aid < bid);
    };
    const auto upper = std::find_if(anchors_.begin(), anchors_.end(),
                                    [&](const Anchor& a) { return !less(a.key, a.id, key, id); });
    if (upper != anchors_.end() && upper->key == key && upper->id == id)
        return upper->row;
    const Anchor* lo = upper == anchors_.begin() ? nullptr : &*(upper - 1);
    const Anchor* hi = upper == anchors_.end() ? nullptr : &*upper;
    const bool fromAbove = hi && between(lo ? lo->key : QString(), key, hi->key) > 0.5;
    if (!fromAbove && !lo)
        return std::nullopt;   // from the first row: nulls counted too
    const Anchor& a = fromAbove ? *hi : *lo;
    // Rows strictly between (k1, id1) and (k2, id2): plain ranges of the index, which count
    // faster than a comparison of pairs.
    const QString k1 = fromAbove ? key : a.key, k2 = fromAbove ? a.key : key;
    const qint64 id1 = fromAbove ? id : a.id, id2 = fromAbove ? a.id : id;
    const QString count = QStringLiteral("(SELECT count(*) FROM ") + t + QStringLiteral(" WHERE ") + col;
    const qint64 between = k1 == k2
        ? database.keptRow(QStringLiteral("SELECT ") + count + QStringLiteral(" = ? AND id > ? AND id < ?)"), {k1, id1, id2}).value(0).toLongLong()
        : database.keptRow(QStringLiteral("SELECT ") + count + QStringLiteral(" > ? AND ") + col + QStringLiteral(" < ?) + ")
                              + count + QStringLiteral(" = ? AND id > ?) + ") + count + QStringLiteral(" = ? AND id < ?)"),
                           {k1, k2, k1, id1, k2, id2}).value(0).toLongLong();
    const qint64 before = fromAbove ? a.row - 1 - between : a.row + 1 + between;
    if (before < (lo ? lo->row + 1 : 0) || before > (hi ? hi->row - 1 : n - 1))
        return std::nullopt;   // the table changed meanwhile
    return before;
}

Dataset::Found Dataset::firstWithPrefix(const QString& field, const QString& prefix) const
{
    if (!isOpen() || ids_.isEmpty())
        return {};
    if (const std::optional<Found> f = firstWithPrefixByIndex(field, prefix))
        return *f;
    // In memory, over the rows a filter leaves: the first in the dataset's order when it is
    // ordered by the field, else the least text (ties by id).
    const QVector<QString>& folded = keyColumn(field, true);
    const QVector<QString>& raw = keyColumn(field, false);
    const QString key = fold(prefix);
    const bool inOrder = order_ == QStringList{field};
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
        if (c < 0 || (c == 0 && ids_[i] < ids_[best]))
            best = i;
    }
    return best < 0 ? Found{} : Found{ids_[best], raw[best]};
}

std::optional<Dataset::Found> Dataset::firstWithPrefixByIndex(const QString& field, const QString& prefix) const
{
    if (hasFilter() || std::any_of(prefix.cbegin(), prefix.cend(), [](QChar c) { return c.isSurrogate(); }))
        return std::nullopt;
    const QString col = quoted(columns().at(column(field)).name);
    const QString cond = where_.isEmpty() ? QString() : QStringLiteral(" AND (") + where_ + QLatin1Char(')');
    auto& database = Database::instance();
    // The first row (in the field's order, ties by id) whose text is at least `from`; with no
    // `from`, the first row of all, nulls first.
    int probes = 0;
    const auto probe = [&](const QString* from) -> std::optional<Found> {
        ++probes;
        QString sql = QStringLiteral("SELECT id, ") + col + QStringLiteral(" FROM ") + quoted(table_);
        QVariantList params;
        if (from) {
            sql += QStringLiteral(" WHERE ") + col + QStringLiteral(" >= ?") + cond;
            params << *from;
        } else if (!where_.isEmpty()) {
            sql += QStringLiteral(" WHERE (") + where_ + QLatin1Char(')');
        }
        const QVector<QVariant> q = database.keptRow(sql + QStringLiteral(" ORDER BY ") + col + QStringLiteral(", id LIMIT 1"),
                                    params + whereParams_);
        if (q.size() != 2)
            return std::nullopt;
        return Found{q[0].toLongLong(), q[1].toString()};
    };
    if (prefix.isEmpty()) {
        // Nothing typed begins every row, nulls too; an empty text every row with a text.
        const std::optional<Found> f = probe(prefix.isNull() ? nullptr : &prefix);
        return f ? *f : Found{};
    }
    // The texts that begin with the prefix in any case lie in one stretch of the order per
    // spelling of the prefix ("Cs", "cS", ...). The spellings are tried in text order, one
    // character at a time, and only those some text begins with are followed: the first
    // text that begins with a spelling and matches the whole prefix is the answer.
    const QString key = fold(prefix);
    constexpr int kMaxProbes = 64;
    bool gaveUp = false;
    std::function<std::optional<Found>(const QString&, const std::optional<Found>&)> descend =
        [&](const QString& p, const std::optional<Found>& first) -> std::optional<Found> {
        // `first`: the first text beginning with `p`, if read already.
        if (first && fold(first->text).startsWith(key))
            return first;
        const int i = int(p.size());
        if (i >= prefix.size())
            return std::nullopt;
        // Characters with no other case are taken in one step.
        int single = i;
        while (single < prefix.size() && variantsOf(prefix.at(single)).size() == 1)
            ++single;
        if (single > i) {
            const QString spelled = p + prefix.mid(i, single - i);
            std::optional<Found> r = first && first->text.startsWith(spelled) ? first : std::nullopt;
            if (!r) {
                if (probes >= kMaxProbes) {
                    gaveUp = true;
                    return std::nullopt;
                }
                r = probe(&spelled);
            }
            if (!r || !r->text.startsWith(spelled))
                return std::nullopt;
            return descend(spelled, r);
        }
        const QChar at = first && i < first->text.size() ? first->text.at(i) : QChar();
        for (QChar v : variantsOf(prefix.at(i))) {
            if (first && i < first->text.size() && v < at)
                continue;   // nothing begins so: `first` would not be the first
            const QString spelled = p + v;
            std::optional<Found> r;
            if (first && i < first->text.size() && v == at) {
                r = first;
            } else {
                if (probes >= kMaxProbes) {
                    gaveUp = true;
                    return std::nullopt;
                }
                r = probe(&spelled);
            }
            if (!r || !r->text.startsWith(spelled))
                continue;
            if (std::optional<Found> f = descend(spelled, r))
                return f;
            if (gaveUp)
                return std::nullopt;
        }
        return std::nullopt;
    };
    const std::optional<Found> f = descend(QString(), std::nullopt);
    if (gaveUp)
        return std::nullopt;
    return f ? *f : Found{};
}

qint64 Dataset::peekId(int row) const
{
    return row >= 0 && row < ids_.size() && ids_[row] != kUnknown ? ids_[row] : -1;
}

void Dataset::open()
{
    if (isOpen())
        return;
    loadIds();
    state_ = State::Browse;
    pos_ = ids_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = ids_.isEmpty();
    emit reset();
    emit stateChanged();
    emit currentChanged();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    state_ = State::Inactive;
    ids_.clear();
    allIds_.clear();
    texts_.clear();
    allTexts_.clear();
    cache_.clear();
    invalidateKeys();
    buffer_ = Record();
    pos_ = -1;
    eof_ = bof_ = true;
    emit reset();
    emit stateChanged();
}

void Dataset::refresh()
{
    if (!isOpen()) {
        open();
        return;
    }
    postPending();
    const qint64 id = currentId();
    const int oldPos = pos_;
    loadIds();
    emit reset();
    if (!(id >= 0 && moveToId(id)))
        setPos(ids_.isEmpty() ? -1 : qBound(0, oldPos, int(ids_.size()) - 1));
    emit currentChanged();
}

bool Dataset::unchangedSinceRead() const
{
    return isOpen() && !isEditing() && readStamp_ == Database::instance().stamp();
}

void Dataset::setPos(int p)
{
    postPending();
    pos_ = ids_.isEmpty() ? -1 : qBound(0, p, int(ids_.size()) - 1);
    bof_ = pos_ <= 0;
    eof_ = ids_.isEmpty();
    emit currentChanged();
}

void Dataset::first()
{
    postPending();
    setPos(0);
    bof_ = true;
    eof_ = ids_.isEmpty();
}

void Dataset::last()
{
    postPending();
    setPos(int(ids_.size()) - 1);
    eof_ = ids_.isEmpty();
    bof_ = ids_.isEmpty();
}

void Dataset::next()
{
    postPending();
    if (pos_ + 1 < ids_.size()) {
        setPos(pos_ + 1);
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void Dataset::prior()
{
    postPending();
    if (pos_ > 0) {
        setPos(pos_ - 1);
        eof_ = false;
    } else {
        bof_ = true;
    }
}

void Dataset::moveTo(int row)
{
    if (isEditing()) {
        // The row is named by its id: posting may re-read and re-order the rows.
        ensureIds(row, row);
        const qint64 target = row >= 0 && row < ids_.size() ? ids_[row] : -1;
        postPending();
        if (target >= 0 && moveToId(target))
            return;
    }
    setPos(row);
}

bool Dataset::moveToId(qint64 id)
{
    postPending();
    // Still where it stood (a re-read): no need to read every id to find it.
    ensureIds(pos_, pos_);
    const int i = pos_ >= 0 && pos_ < ids_.size() && ids_[pos_] == id ? pos_ : rowOf(id);
    if (i < 0)
        return false;
    setPos(i);
    return true;
}

qint64 Dataset::currentId() const
{
    if (state_ == State::Insert)
        return -1;
    if (state_ == State::Edit)
        return buffer_.id();
    ensureIds(pos_, pos_);
    return pos_ >= 0 && pos_ < ids_.size() ? ids_[pos_] : -1;
}

void Dataset::fetchRows(const QVector<qint64>& wanted) const
{
    if (wanted.isEmpty())
        return;
    if (cache_.size() + wanted.size() > kCacheLimit)
        cache_.clear();
    const ColumnsPtr cols = sharedColumns();
    const int n = cols->count();
    const int idCol = cols->indexOf(QStringLiteral("id"));
    // The id lists come in a few fixed lengths, padded with their last id, so that each
    // length is prepared once and kept.
    constexpr int kLengths[] = {1, 8, 32, 128, 500};
    for (int start = 0; start < wanted.size(); start += 500) {
        const int len = qMin(500, int(wanted.size()) - start);
        const int places = *std::find_if(std::begin(kLengths), std::end(kLengths), [len](int l) { return l >= len; });
        QVariantList params;
        params.reserve(places);
        for (int i = 0; i < places; ++i)
            params << wanted[start + qMin(i, len - 1)];
        QString marks = QStringLiteral("?");
        marks.reserve(2 * places);
        for (int i = 1; i < places; ++i)
            marks += QStringLiteral(",?");
        const QVector<QVector<QVariant>> rows = Database::instance().keptRows(
            QStringLiteral("SELECT * FROM ") + quoted(table_) + QStringLiteral(" WHERE id IN (") + marks + QLatin1Char(')'), params);
        for (QVector<QVariant> vals : rows) {
            vals.resize(n);
            const qint64 id = vals[idCol].toLongLong();
            cache_.insert(id, Record(cols, std::move(vals)));
        }
    }
}

void Dataset::prefetch(int firstRow, int lastRow) const
{
    firstRow = qMax(0, firstRow);
    lastRow = qMin(int(ids_.size()) - 1, lastRow);
    ensureIds(firstRow, lastRow);
    QVector<qint64> wanted;
    for (int r = firstRow; r <= lastRow; ++r)
        if (!cache_.contains(ids_[r]))
            wanted << ids_[r];
    fetchRows(wanted);
}

const Record* Dataset::peek(int row) const
{
    if (row < 0 || row >= ids_.size())
        return nullptr;
    auto it = cache_.constFind(ids_[row]);
    return it == cache_.constEnd() ? nullptr : &*it;
}

const Record* Dataset::recordAt(int row) const
{
    if (row < 0 || row >= ids_.size())
        return nullptr;
    if (const Record* r = peek(row))
        return r;
    if (rowsShown_ > 0)
        prefetch(row - rowsShown_, row + rowsShown_);
    else
        prefetch(row - kAbove, row + kBelow);
    return peek(row);
}

QVariant Dataset::value(const QString& field) const
{
    if (isEditing())
        return buffer_.value(field);
    const Record* r = recordAt(pos_);
    if (!r) {
        column(field);
        return {};
    }
    return r->value(field);
}

Record Dataset::currentRecord() const
{
    if (isEditing())
        return buffer_;
    const Record* r = recordAt(pos_);
    if (r)
        return *r;
    const ColumnsPtr cols = sharedColumns();
    return Record(cols, QVector<QVariant>(cols->count()));
}

void Dataset::setValue(const QString& field, const QVariant& v)
{
    if (!isEditing())
        throw DbError(QStringLiteral("A(z) %1 tábla nincs szerkesztés módban.").arg(table_));
    column(field);
    bufferToCurrentColumns();
    const int i = buffer_.columns()->indexOf(field);
    buffer_.values()[i] = toStorage(v);
    modified_[i] = true;
    emit currentChanged();
}

void Dataset::requireBrowse(const char* what) const
{
    if (state_ == State::Inactive)
        throw DbError(QStringLiteral("A(z) %1 tábla nincs megnyitva (%2).").arg(table_, QLatin1String(what)));
}

// An edit begun before a schema change goes on under the table's new columns.
void Dataset::bufferToCurrentColumns()
{
    const ColumnsPtr cols = sharedColumns();
    if (buffer_.sharedColumns() == cols)
        return;
    QVector<bool> modified(cols->count(), false);
    for (int i = 0; i < cols->count(); ++i)
        if (const int from = buffer_.columns() ? buffer_.columns()->indexOf(cols->at(i).name) : -1;
            from >= 0 && from < modified_.size())
            modified[i] = modified_[from];
    buffer_ = buffer_.reshaped(cols);
    modified_ = std::move(modified);
}

void Dataset::append()
{
    requireBrowse("append");
    postPending();
    const ColumnsPtr cols = sharedColumns();
    buffer_ = Record(cols, QVector<QVariant>(cols->count()));
    modified_ = QVector<bool>(cols->count(), false);
    state_ = State::Insert;
    emit stateChanged();
    emit currentChanged();
}

void Dataset::edit()
{
    requireBrowse("edit");
    if (isEditing())
        return;
    const Record* r = recordAt(pos_);
    if (!r)
        throw DbError(QStringLiteral("Nincs kiválasztott sor a(z) %1 táblában.").arg(table_));
    buffer_ = *r;
    modified_ = QVector<bool>(buffer_.values().size(), false);
    state_ = State::Edit;
    emit stateChanged();
}

void Dataset::editRecord(qint64 id)
{
    requireBrowse("edit");
    if (state_ == State::Edit && buffer_.id() == id)
        return;
    postPending();
    std::optional<Record> r = recordById(id);
    if (!r)
        throw DbError(QStringLiteral("A(z) %1 táblában nincs meg a szerkesztett sor (%2).").arg(table_).arg(id));
    buffer_ = std::move(*r);
    modified_ = QVector<bool>(buffer_.values().size(), false);
    state_ = State::Edit;
    emit stateChanged();
    emit currentChanged();
}

std::optional<Record> Dataset::recordById(qint64 id) const
{
    if (auto it = cache_.constFind(id); it != cache_.constEnd())
        return *it;
    const ColumnsPtr cols = sharedColumns();
    QSqlQuery q = Database::instance().exec(
        QStringLiteral("SELECT * FROM ") + quoted(table_) + QStringLiteral(" WHERE id=?"), {id});
    if (!q.next())
        return std::nullopt;
    QVector<QVariant> vals(cols->count());
    for (int i = 0; i < cols->count(); ++i)
        vals[i] = q.value(i);
    return Record(cols, std::move(vals));
}

void Dataset::postPending()
{
    if (!isEditing())
        return;
    if (isModified())
        post();
    else
        cancel();
}

// A written value as it is stored: numbers typed as text become numbers (a decimal comma
// is accepted), an empty text in a number column becomes null; a text that is no number
// refuses the post.
QVariant Dataset::storedValue(int i) const
{
    const QVariant v = buffer_.at(i);
    if (v.typeId() != QMetaType::QString)
        return v;
    if (!buffer_.columns()->at(i).isNumber())
        return v;
    const std::optional<QVariant> n = numberFromText(v.toString());
    if (!n)
        throw DbError(QStringLiteral("%1: „%2” nem szám.").arg(buffer_.columns()->at(i).name, v.toString().trimmed()));
    return *n;
}

qint64 Dataset::post()
{
    if (!isEditing())
        return -1;
    bufferToCurrentColumns();
    const ColumnsPtr shared = buffer_.sharedColumns();
    const Columns& cols = *shared;
    const int idCol = cols.indexOf(QStringLiteral("id"));
    QStringList names;
    QVariantList params;
    for (int i = 0; i < cols.count(); ++i) {
        if (modified_[i] && i != idCol) {
            names << quoted(cols.at(i).name);
            params << storedValue(i);
        }
    }
    auto& database = Database::instance();
    qint64 id = -1;
    {
        Transaction tx;
        if (state_ == State::Insert) {
            if (names.isEmpty()) {
                database.exec(QStringLiteral("INSERT INTO ") + quoted(table_) + QStringLiteral(" DEFAULT VALUES"));
            } else {
                QStringList marks;
                for (int i = 0; i < names.size(); ++i)
                    marks << QStringLiteral("?");
                database.exec(QStringLiteral("INSERT INTO ") + quoted(table_) + QStringLiteral(" (")
                                  + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                                  + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                              params);
            }
            id = database.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
        } else {
            id = buffer_.at(idCol).toLongLong();
            if (!names.isEmpty()) {
                QStringList sets;
                for (const QString& nm : names)
                    sets << nm + QStringLiteral("=?");
                params << id;
                database.exec(QStringLiteral("UPDATE ") + quoted(table_) + QStringLiteral(" SET ")
                                  + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE id=?"),
                              params);
            }
        }
        tx.commit();
    }
    const bool wasInsert = state_ == State::Insert;
    const bool changed = wasInsert || !names.isEmpty();
    state_ = State::Browse;
    buffer_ = Record();
    modified_.clear();
    if (changed && order_.isEmpty() && where_.isEmpty() && !filter_ && !textFilter_) {
        // Rows in id order: a new row is the last one, an updated row keeps its place, so
        // the ids need not be read again (a header table holds 100 000 rows).
        cache_.remove(id);
        invalidateKeys();
        rememberTexts(id);
        if (wasInsert) {
            ids_.append(id);
            allIds_.append(id);
            emit reset();
            setPos(int(ids_.size()) - 1);
        } else if (pos_ < 0 || (ensureIds(pos_, pos_), ids_[pos_] != id)) {
            if (const int row = rowOf(id); row >= 0)
                setPos(row);
        }
    } else if (changed) {
        const int oldPos = pos_;
        loadIds();
        emit reset();
        if (!moveToId(id))
            setPos(ids_.isEmpty() ? -1 : qBound(0, oldPos, int(ids_.size()) - 1));
    }
    emit stateChanged();
    emit currentChanged();
    return id;
}

// The column texts kept for searches and filters follow a posted row.
void Dataset::rememberTexts(qint64 id)
{
    allTexts_.clear();
    if (texts_.empty())
        return;
    const std::optional<Record> r = recordById(id);
    for (auto& [key, byId] : texts_) {
        const bool folded = key.endsWith(QLatin1String("|f"));
        const QString t = r ? r->value(folded ? key.chopped(2) : key).toString() : QString();
        byId.insert(id, folded ? fold(t) : t);
    }
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    state_ = State::Browse;
    buffer_ = Record();
    modified_.clear();
    emit stateChanged();
    emit currentChanged();
}

void Dataset::remove()
{
    requireBrowse("delete");
    if (isEditing()) {
        if (state_ == State::Insert) {
            cancel();
            return;
        }
        cancel();
    }
    const qint64 id = currentId();
    if (id < 0)
        throw DbError(QStringLiteral("Nincs törölhető sor a(z) %1 táblában.").arg(table_));
    {
        Transaction tx;
        Database::instance().exec(QStringLiteral("DELETE FROM ") + quoted(table_) + QStringLiteral(" WHERE id=?"), {id});
        tx.commit();
    }
    ids_.remove(pos_);
    if (const qsizetype at = allIds_.indexOf(id); at >= 0) {
        allIds_.remove(at);
        for (auto& t : allTexts_)
            t.second.remove(at);
    }
    for (auto& t : texts_)
        t.second.remove(id);
    cache_.remove(id);
    invalidateKeys();
    emit reset();
    setPos(pos_);
}

const QVector<QString>& Dataset::keyColumn(const QString& field, bool folded) const
{
    const QString key = field.toLower() + (folded ? QStringLiteral("|f") : QString());
    auto it = keys_.find(key);
    if (it != keys_.end())
        return it->second;
    readAllIds();
    const QHash<qint64, QString>& byId = textsById(field, folded);
    QVector<QString> texts;
    texts.reserve(ids_.size());
    for (qint64 id : ids_.vector())
        texts.append(byId.value(id));
    return keys_.emplace(key, std::move(texts)).first->second;
}

std::optional<int> Dataset::findByIndex(const QString& field, const QString& key, int options, int startRow) const
{
    const bool ci = options & CaseInsensitive;
    const bool partial = options & PartialKey;
    const ColumnInfo& info = columns().at(column(field));
    const bool textColumn = info.type.contains(QLatin1String("CHAR")) || info.type.contains(QLatin1String("TEXT"));
    // SQLite's NOCASE folds only a to z: other letters are compared in memory.
    const bool ascii = std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (key.isEmpty() || !textColumn || (ci && !ascii) || startRow >= ids_.size())
        return std::nullopt;
    readAllIds();
    const QString col = quoted(info.name);
    const QString collate = ci ? QStringLiteral(" COLLATE NOCASE") : QString();
    QString sql = QStringLiteral("SELECT id, ") + col + QStringLiteral(" FROM ") + quoted(table_) + QStringLiteral(" WHERE ");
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
    if (!where_.isEmpty()) {
        sql += QStringLiteral(" AND (") + where_ + QLatin1Char(')');
        params += whereParams_;
    }
    const QString k = ci ? fold(key) : key;
    QVector<qint64> found;
    QSqlQuery q = Database::instance().exec(sql, params);
    while (q.next()) {
        const QString t = ci ? fold(q.value(1).toString()) : q.value(1).toString();
        if (partial ? t.startsWith(k) : t == k)
            found.append(q.value(0).toLongLong());
    }
    // The first of them in the dataset's order (rows left out by a filter are not in ids_).
    int best = -1;
    if (found.size() <= 8) {
        for (qint64 id : std::as_const(found)) {
            const int at = int(ids_.indexOf(id, startRow));
            if (at >= 0 && (best < 0 || at < best))
                best = at;
        }
    } else {
        const QSet<qint64> wanted(found.cbegin(), found.cend());
        for (int i = qMax(0, startRow); i < ids_.size() && best < 0; ++i)
            if (wanted.contains(ids_[i]))
                best = i;
    }
    return best;
}

int Dataset::find(const QString& field, const QString& key, int options, int startRow) const
{
    if (!isOpen())
        return -1;
    if (const std::optional<int> row = findByIndex(field, key, options, qMax(0, startRow)))
        return *row;
    const bool ci = options & CaseInsensitive;
    const QVector<QString>& texts = keyColumn(field, ci);
    const bool partial = options & PartialKey;
    const QString k = ci ? fold(key) : key;
    for (int i = qMax(0, startRow); i < texts.size(); ++i) {
        const QString& t = texts[i];
        if (partial ? t.startsWith(k) : t == k)
            return i;
    }
    return -1;
}

bool Dataset::locate(const QString& field, const QString& key, int options)
{
    postPending();
    const int row = find(field, key, options);
    if (row < 0)
        return false;
    setPos(row);
    return true;
}

} // namespace db
