/*
 * Tracks the ordered ids of a table scope. After count() their slots are unknown and are filled in
 * on demand. ensure reads a LIMIT/OFFSET or keyset window around the rows asked for. rowByCount
 * places a single id by counting the rows before it in the order. readAll reads every id, and is
 * the fallback whenever counts disagree with ids already read. Anchors are rows whose place and
 * text key are known, kept sorted by row, so countFromAnchors steps only over the rows between the
 * nearest anchor and the key it looks for.
 */
#include "core/db/IdWindow.h"
#include <algorithm>

namespace db {

namespace {

// Texts in SQLite's order (code points), which differs from QString's only past U+FFFF.
int compareCodePoints(const QString& a, const QString& b)
{
    const auto surrogate = [](QChar c) { return c.isSurrogate(); };
    // Without surrogates, UTF-16 order and code point order agree, so the plain compare is enough.
    if (std::none_of(a.cbegin(), a.cend(), surrogate) && std::none_of(b.cbegin(), b.cend(), surrogate))
        return a.compare(b);
    // With surrogates they differ. U+1F600 starts with the unit 0xD83D, so QString puts it before
    // U+FFFD, while code points put it after.
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    return std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend()) ? -1 : x == y ? 0 : 1;
}

// Where a text stands between two others, as a fraction from their first characters: which
// end a count starts from.
double between(const QString& lo, const QString& t, const QString& hi)
{
    // Reads the three characters after the shared prefix as base-65536 digits of a fraction in [0,
    // 1); a missing character counts as 0.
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
    // For lo "Aa", hi "Az" and t "Am", the shared prefix is 1, which gives (0x6D - 0x61) / (0x7A -
    // 0x61) = 12/25 = 0.48, nearer lo. Equal ends give 0.5.
    return b > a ? (x - a) / (b - a) : 0.5;
}

} // namespace

void IdWindow::count()
{
    const int n = Database::instance().count(QStringLiteral("SELECT count(*) FROM ") + scope_.quotedTable() + scope_.whereSql(),
                                             scope_.params());
    ids_.resetUnknown(n);
    // An empty scope has no unknown slot, so it is complete at once.
    complete_ = n == 0;
    all_.clear();
    anchors_.clear();
}

void IdWindow::readEvery()
{
    QVector<qint64> ids;
    QSqlQuery q = Database::instance().exec(scope_.selectSql().arg(QStringLiteral("id")), scope_.params());
    while (nextRow(q))
        ids.append(q.value(0).toLongLong());
    assign(std::move(ids));
}

void IdWindow::assign(QVector<qint64> ids)
{
    all_ = std::move(ids);
    // ids_ takes a dense copy of all_.
    ids_ = all_;
    complete_ = true;
    anchors_.clear();
}

void IdWindow::show(QVector<qint64> ids)
{
    // complete_ and all_ stay as they are: the shown ids are a part of all().
    ids_ = std::move(ids);
    anchors_.clear();
}

void IdWindow::clear()
{
    ids_.clear();
    all_.clear();
    complete_ = true;
    current_ = -1;
    anchors_.clear();
}

const QVector<qint64>& IdWindow::vector()
{
    readAll();
    return ids_.vector();
}

qint64 IdWindow::currentId()
{
    // ensure returns at once when complete; otherwise it reads the window around an unknown
    // current row.
    ensure(current_, current_);
    return current_ >= 0 && current_ < ids_.size() ? ids_[current_] : -1;
}

void IdWindow::append(qint64 id)
{
    ids_.append(id);
    all_.append(id);
    anchors_.clear();
}

qsizetype IdWindow::remove(int row)
{
    const qint64 id = ids_[row];
    ids_.remove(row);
    anchors_.clear();
    // A filter can show fewer rows than all(), so the position in all() can differ from the row.
    const qsizetype at = all_.indexOf(id);
    if (at >= 0)
        all_.remove(at);
    return at;
}

void IdWindow::readAll()
{
    if (complete_)
        return;
    QVector<qint64> all;
    all.reserve(ids_.size());
    QSqlQuery q = Database::instance().exec(scope_.selectSql().arg(QStringLiteral("id")), scope_.params());
    while (nextRow(q))
        all.append(q.value(0).toLongLong());
    // Rows written meanwhile through another dataset on the table come in as they are now;
    // the current row keeps its id where it still can.
    const qint64 current = current_ >= 0 && current_ < ids_.size() ? ids_[current_] : kUnknown;
    ids_ = std::move(all);
    all_ = ids_.vector();
    complete_ = true;
    if (ids_.isEmpty()) {
        current_ = -1;
    } else if (current_ >= ids_.size() || (current != kUnknown && ids_[current_] != current)) {
        const int at = current == kUnknown ? -1 : int(ids_.indexOf(current));
        current_ = at >= 0 ? at : qBound(0, current_, int(ids_.size()) - 1);
    }
}

void IdWindow::ensure(int firstRow, int lastRow)
{
    if (complete_)
        return;
    const int n = int(ids_.size());
    // The range is trimmed to its unknown ends: asking for 0..99 with 0..49 read leaves 50..99.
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
    // Short ranges are widened to 500 rows. With n = 10000, a request for 1000..1019 reads
    // 875..1374; a request for 9990..9999 reads 9500..9999, since lo is pulled back so the window
    // still holds 500 rows.
    if (hi - lo + 1 < kWindow) {
        lo = qMax(0, lo - kWindow / 4);
        hi = qMin(n - 1, qMax(lastRow, lo + kWindow - 1)); // the rows asked for, all of them
        lo = qMax(0, qMin(lo, hi - kWindow + 1));
    }
    // The widened edges may land on rows already read. They step inward, stopping at the latest at
    // firstRow and lastRow, which are unknown.
    while (ids_[lo] != kUnknown)
        ++lo;
    while (ids_[hi] != kUnknown)
        --hi;
    const bool byId = scope_.order().isEmpty();
    // Only in id order can a neighbour's known id serve as a keyset bound.
    const bool afterKnown = byId && lo > 0 && ids_[lo - 1] != kUnknown;
    const bool beforeKnown = byId && hi + 1 < n && ids_[hi + 1] != kUnknown;
    // The read goes from the end when it continues before a known row, or when the window is
    // nearer the end. For 9500..9999 of 10000, lo 9500 > 0, so it is reversed with offset 0.
    const bool reversed = beforeKnown || (!afterKnown && lo > n - 1 - hi);
    QString sql = QStringLiteral("SELECT id FROM ") + scope_.quotedTable();
    QStringList conditions;
    QVariantList params;
    if (!scope_.condition().isEmpty()) {
        conditions << QLatin1Char('(') + scope_.condition() + QLatin1Char(')');
        params += scope_.params();
    }
    // In reverse, the offset counts the n-1-hi rows after the window.
    int offset = reversed ? n - 1 - hi : lo;
    if (afterKnown && !reversed) {
        conditions << QStringLiteral("id > ?");
        // id > last known id replaces the offset, so the rows before it need not be skipped.
        params << ids_[lo - 1];
        offset = 0;
    } else if (beforeKnown) {
        conditions << QStringLiteral("id < ?");
        params << ids_[hi + 1];
        offset = 0;
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += scope_.orderSql(reversed) + QStringLiteral(" LIMIT ? OFFSET ?");
    params << hi - lo + 1 << offset;
    QSqlQuery q = Database::instance().exec(sql, params);
    // Reversed results arrive in descending order and fill from hi downward.
    int row = reversed ? hi : lo;
    while (nextRow(q) && row >= lo && row <= hi) {
        ids_.set(row, q.value(0).toLongLong());
        row += reversed ? -1 : 1;
    }
    // The walk stopping short of the far end means the query gave fewer rows than the window.
    if (reversed ? row >= lo : row <= hi) {
        // Fewer rows than counted: the table changed through another dataset.
        readAll();
    }
}

int IdWindow::rowOf(qint64 id)
{
    if (!complete_) {
        if (const qsizetype at = ids_.indexOf(id); at >= 0)
            return int(at);
        if (const std::optional<int> row = rowByCount(id))
            return *row;
    }
    readAll();
    return int(ids_.indexOf(id));
}

std::optional<int> IdWindow::rowByCount(qint64 id)
{
    const QStringList& order = scope_.order();
    // Only id order or one ascending column can be counted. Otherwise rowOf falls back to readAll.
    if (complete_ || order.size() > 1 || (!order.isEmpty() && order.first().startsWith(QLatin1Char('-'))))
        return std::nullopt;
    auto& database = Database::instance();
    const QString from = QStringLiteral(" FROM ") + scope_.quotedTable() + QStringLiteral(" WHERE ");
    const QString cond = scope_.andConditionSql();
    const QVariantList& whereParams = scope_.params();
    const QString col = order.isEmpty() ? QStringLiteral("id") : scope_.quotedColumn(order.first());
    const QVector<QVariant> found = database.keptRow(QStringLiteral("SELECT ") + col + from + QStringLiteral("id = ?") + cond,
                                                     QVariantList{id} + whereParams);
    // The id is not in the scope. This returns an engaged -1, so rowOf answers -1 without reading
    // every id.
    if (found.isEmpty())
        return -1;
    const QVariant& key = found.first();
    // Rows before it in the order: those of a smaller key (nulls first), then those of the
    // same key with a smaller id.
    qint64 before = 0;
    if (order.isEmpty()) {
        before = database
                     .keptRow(QStringLiteral("SELECT count(*)") + from + QStringLiteral("id < ?") + cond,
                              QVariantList{id} + whereParams)
                     .value(0)
                     .toLongLong();
    } else if (key.isNull()) {
        // Nulls come first, so only nulls with a smaller id precede a null key.
        before = database
                     .keptRow(QStringLiteral("SELECT count(*)") + from + col + QStringLiteral(" IS NULL AND id < ?") + cond,
                              QVariantList{id} + whereParams)
                     .value(0)
                     .toLongLong();
    } else if (const std::optional<qint64> near = countFromAnchors(col, key, id)) {
        before = *near;
    } else {
        const QString count = QStringLiteral("(SELECT count(*)") + from;
        // The sum of three counts: null keys, smaller keys, and equal keys with a smaller id. The
        // parameter list repeats whereParams after each part's own values, matching the
        // placeholders in order.
        before = database
                     .keptRow(QStringLiteral("SELECT ") + count + col + QStringLiteral(" IS NULL") + cond + QStringLiteral(") + ")
                                  + count + col + QStringLiteral(" < ?") + cond + QStringLiteral(") + ") + count + col
                                  + QStringLiteral(" = ? AND id < ?") + cond + QLatin1Char(')'),
                              whereParams + QVariantList{key} + whereParams + QVariantList{key, id} + whereParams)
                     .value(0)
                     .toLongLong();
    }
    const int n = int(ids_.size());
    // A counted place past the end, or one holding another id, means the counts disagree with what
    // was read.
    if (before >= n || (ids_[before] != kUnknown && ids_[before] != id))
        return std::nullopt; // the table changed through another dataset: read every id
    const int row = int(before);
    ids_.set(row, id);
    // A null key is no place to count from (nulls come first, whatever their type says).
    if (!key.isNull() && key.typeId() == QMetaType::QString) {
        // Anchors stay sorted by row, at most one per row.
        const auto at = std::lower_bound(anchors_.begin(), anchors_.end(), row, [](const Anchor& a, int r) { return a.row < r; });
        if (at == anchors_.end() || at->row != row)
            anchors_.insert(at, Anchor{row, key.toString(), id});
    }
    // A row-value comparison against a null key matches no row, so nothing is filled around it.
    if (key.isNull() && !order.isEmpty())
        return row;
    fillAround(row, id, key, col);
    return row;
}

// The rows around a row just placed, for the grid that shows it: read from its key on, both ways.
void IdWindow::fillAround(int row, qint64 id, const QVariant& key, const QString& col)
{
    const bool byId = scope_.order().isEmpty();
    const int n = int(ids_.size());
    // Each direction reads up to limit ids by keyset from (key, id) and stops at the first slot
    // already holding a different id.
    const auto fill = [&](bool after, int limit) {
        if (limit <= 0)
            return;
        const QString keyCond = byId
            ? (after ? QStringLiteral("id > ?") : QStringLiteral("id < ?"))
            : QStringLiteral("(") + col + (after ? QStringLiteral(", id) > (?, ?)") : QStringLiteral(", id) < (?, ?)"));
        const QVariantList keyParams = byId ? QVariantList{id} : QVariantList{key, id};
        const QVector<QVariant> got = Database::instance().keptColumn(
            QStringLiteral("SELECT id FROM ") + scope_.quotedTable() + QStringLiteral(" WHERE ") + keyCond
                + scope_.andConditionSql() + scope_.orderSql(!after) + QStringLiteral(" LIMIT ?"),
            keyParams + scope_.params() + QVariantList{limit});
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
    // Up to 100 rows after the row (kBelow + kAbove) and 70 before it (kAbove + kBelow/2), each
    // clamped to the rows there are.
    fill(true, qMin(n - 1 - row, kBelow + kAbove));
    fill(false, qMin(row, kAbove + kBelow / 2));
}

// Rows before a (text key, id) counted from the nearest rows whose place is known: the last
// row, and the rows placed before. Only the rows between are stepped over.
std::optional<qint64> IdWindow::countFromAnchors(const QString& col, const QVariant& keyValue, qint64 id)
{
    // The anchor and count queries below have no scope condition, so a conditioned scope is not
    // counted here.
    if (keyValue.typeId() != QMetaType::QString || !scope_.condition().isEmpty())
        return std::nullopt;
    auto& database = Database::instance();
    const QString t = scope_.quotedTable();
    const int n = int(ids_.size());
    if (anchors_.empty()) {
        // The first and the last row: the first when no row has a null key.
        for (const bool last : {false, true}) {
            const QVector<QVariant> q = database.keptRow(
                QStringLiteral("SELECT ") + col + QStringLiteral(", id FROM ") + t + QStringLiteral(" ORDER BY ") + col
                + (last ? QStringLiteral(" DESC, id DESC") : QStringLiteral(", id")) + QStringLiteral(" LIMIT 1"));
            if (q.size() != 2 || q[0].isNull() || q[0].typeId() != QMetaType::QString)
                continue;
            const int row = last ? n - 1 : 0;
            const qint64 at = q[1].toLongLong();
            if (ids_[row] != kUnknown && ids_[row] != at)
                return std::nullopt;
            ids_.set(row, at);
            // With one row, the first and the last are both row 0, and only one anchor is kept for
            // it.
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
    // The first anchor that is not below (key, id). Anchors are sorted by row, which in a
    // consistent order is also (key, id) order.
    const auto upper =
        std::find_if(anchors_.begin(), anchors_.end(), [&](const Anchor& a) { return !less(a.key, a.id, key, id); });
    if (upper != anchors_.end() && upper->key == key && upper->id == id)
        return upper->row;
    const Anchor* lo = upper == anchors_.begin() ? nullptr : &*(upper - 1);
    const Anchor* hi = upper == anchors_.end() ? nullptr : &*upper;
    // The count starts from hi when the key lies past the midpoint between the anchors; with no
    // lo, an empty text stands for the lower end.
    const bool fromAbove = hi && between(lo ? lo->key : QString(), key, hi->key) > 0.5;
    if (!fromAbove && !lo)
        return std::nullopt; // from the first row: nulls counted too
    const Anchor& a = fromAbove ? *hi : *lo;
    // Rows strictly between (k1, id1) and (k2, id2): plain ranges of the index, which count
    // faster than a comparison of pairs.
    const QString k1 = fromAbove ? key : a.key, k2 = fromAbove ? a.key : key;
    const qint64 id1 = fromAbove ? id : a.id, id2 = fromAbove ? a.id : id;
    const QString count = QStringLiteral("(SELECT count(*) FROM ") + t + QStringLiteral(" WHERE ") + col;
    // With equal keys, only the ids in between are counted. Otherwise the count is keys strictly
    // between, plus k1 with a larger id, plus k2 with a smaller id. From anchor ("B", 5) at row
    // 100 to ("C", 9), 20 such rows give 121.
    const qint64 between = k1 == k2
        ? database.keptRow(QStringLiteral("SELECT ") + count + QStringLiteral(" = ? AND id > ? AND id < ?)"), {k1, id1, id2})
              .value(0)
              .toLongLong()
        : database
              .keptRow(QStringLiteral("SELECT ") + count + QStringLiteral(" > ? AND ") + col + QStringLiteral(" < ?) + ") + count
                           + QStringLiteral(" = ? AND id > ?) + ") + count + QStringLiteral(" = ? AND id < ?)"),
                       {k1, k2, k1, id1, k2, id2})
              .value(0)
              .toLongLong();
    const qint64 before = fromAbove ? a.row - 1 - between : a.row + 1 + between;
    // The result must fall strictly between the neighbouring anchors, or within 0..n-1 where there
    // is none.
    if (before < (lo ? lo->row + 1 : 0) || before > (hi ? hi->row - 1 : n - 1))
        return std::nullopt; // the table changed meanwhile
    return before;
}

} // namespace db
