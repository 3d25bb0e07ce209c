/*
 * Presents one table as an ordered list of rows with a cursor, built on scope_ (table, order,
 * condition), ids_ (which rows are shown and the current one), cache_ (records read), texts_ and
 * filter_ (column texts and filters in memory) and buffer_ (the edit). Every move and every change
 * of order, condition or filter first calls postPending(), then changes the scope or filter, then
 * re-reads through loadIds() and emits reset() before currentChanged(). A post either re-reads the
 * rows or, for rows in plain id order, patches the id list in place. Searches try the field's
 * index first and fall back to the column texts held in memory.
 */
#include "core/db/Dataset.h"
#include <QSet>
#include <algorithm>

namespace db {

Dataset::Dataset(const QString& table, QObject* parent) : QObject(parent), scope_(table) {}

Dataset::~Dataset() = default;

// Looked up by the field's position in the table's columns as they are now.
int Dataset::declaredLength(const QString& field) const { return columns().at(column(field)).length; }

void Dataset::setOrder(const QStringList& cols)
{
    // The names are checked before the pending edit is posted and before the scope changes. A
    // closed dataset only takes the new order, and open() reads with it later.
    scope_.checkOrder(cols);
    // Posted under the old order, so followPost() re-reads and places the row as it was read.
    // refresh() then reads in the new order.
    postPending();
    scope_.setOrder(cols);
    if (isOpen())
        refresh();
}

void Dataset::setCondition(const QString& where, const QVariantList& params)
{
    // As in setOrder(): the edit is stored under the old condition, then refresh() reads under the
    // new one.
    postPending();
    scope_.setCondition(where, params);
    if (isOpen())
        refresh();
}

void Dataset::setFilter(Predicate filter)
{
    // The predicate is used only by readIds(), so the rows must be read again for it to take
    // effect.
    postPending();
    filter_.setPredicate(std::move(filter));
    if (isOpen())
        refresh();
}

void Dataset::setTextFilter(const QString& field, TextTest test)
{
    // The name is looked up only for its check, and only when a test is set. clearTextFilter()
    // passes an empty name, which is never looked up.
    if (test)
        column(field);
    postPending();
    filter_.setTextTest(field, std::move(test));
    if (!isOpen())
        return;
    // Taken before the rows shown change, so the same record can stay current if the new filter
    // keeps it.
    const qint64 id = currentId();
    // Rows still counted but not all read have had no filter: clearing changes nothing.
    if (filter_.textTest() || ids_.complete()) {
        // The text test runs over every id, so any ids not yet paged in are read first.
        ids_.readAll();
        applyTextFilter();
    }
    emit reset();
    // If the filter hides the old current row, the cursor goes to the first row, or to -1 when
    // nothing is left.
    if (!(id >= 0 && moveToId(id)))
        setPos(ids_.isEmpty() ? -1 : 0);
    emit currentChanged();
}

void Dataset::applyTextFilter()
{
    // The ordered texts belong to the old set of shown rows, so they are dropped before the shown
    // ids are replaced.
    texts_.forgetOrder();
    ids_.show(filter_.kept(ids_.all(), texts_));
}

void Dataset::loadIds()
{
    // The stamp is taken before the read. A write that lands between the stamp and the read leaves
    // the stamp older than the database, so unchangedSinceRead() answers false instead of hiding
    // the write.
    readStamp_ = Database::instance().stamp();
    readIds();
    // The texts and the filter's texts belonged to the old rows and are dropped. The text test
    // then runs again over the new ids.
    texts_.forget();
    filter_.forgetTexts();
    if (filter_.textTest())
        applyTextFilter();
}

void Dataset::readIds()
{
    // There are three cases. With no filter the rows are only counted and paged in later. With a
    // filter but no predicate, every id is read for loadIds() to filter. With a predicate, every
    // row of the scope is read and tested here.
    invalidateKeys();
    cache_.clear();
    if (!filter_.any()) {
        ids_.count();
        return;
    }
    if (!filter_.predicate()) {
        ids_.readEvery();
        return;
    }
    const ColumnsPtr cols = sharedColumns();
    // The select's %1 is filled with *. The loop below then takes values by position as the
    // columns of cols.
    QSqlQuery q = Database::instance().exec(scope_.selectSql().arg(QStringLiteral("*")), scope_.params());
    const int n = cols->count();
    const int idCol = cols->indexOf(QStringLiteral("id"));
    QVector<qint64> kept;
    while (nextRow(q)) {
        QVector<QVariant> vals(n);
        for (int i = 0; i < n; ++i)
            vals[i] = q.value(i);
        Record r(cols, std::move(vals));
        // Only the rows the predicate keeps are kept, in query order, and their records go into
        // the cache. An open therefore already holds every shown record.
        if (filter_.predicate()(r)) {
            const qint64 id = r.at(idCol).toLongLong();
            kept.append(id);
            cache_.offer(id, std::move(r));
        }
    }
    ids_.assign(std::move(kept));
}

const QVector<qint64>& Dataset::ids() const { return ids_.vector(); }

int Dataset::rowOf(qint64 id) const { return ids_.rowOf(id); }

Dataset::Found Dataset::firstWithPrefix(const QString& field, const QString& prefix) const
{
    if (!isOpen() || ids_.isEmpty())
        return {};
    // The index is asked only when no filter is set, because it would also find rows a filter
    // hides.
    if (!hasFilter())
        if (const std::optional<Found> f = firstWithPrefixByIndex(scope_, field, prefix))
            return *f;
    // In memory, over the rows a filter leaves: the first in the dataset's order when it is
    // ordered by the field, else the least text (ties by id).
    const QVector<QString>& folded = keyColumn(field, true);
    const QVector<QString>& raw = keyColumn(field, false);
    // The dataset counts as ordered by the field only when its order is exactly that one column.
    return firstWithPrefixIn(folded, raw, ids_.vector(), prefix, scope_.order() == QStringList{field});
}

void Dataset::open()
{
    if (isOpen())
        return;
    // bof is true after opening, and eof is true only for an empty table. Callers step with next()
    // until eof.
    loadIds();
    state_ = State::Browse;
    ids_.setCurrent(ids_.isEmpty() ? -1 : 0);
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
    // A pending edit is dropped without being posted. Nothing is kept from the rows read.
    state_ = State::Inactive;
    ids_.clear();
    texts_.forget();
    filter_.forgetTexts();
    cache_.clear();
    invalidateKeys();
    buffer_.clear();
    eof_ = bof_ = true;
    emit reset();
    emit stateChanged();
}

void Dataset::refresh()
{
    if (!isOpen()) {
        // A closed dataset is opened instead, so nothing is posted or kept.
        open();
        return;
    }
    postPending();
    const qint64 id = currentId();
    const int oldPos = pos();
    loadIds();
    emit reset();
    // The row keeps its id where it can. Otherwise the old position is clamped: for example, a
    // cursor at row 9 of a list now 8 long lands on row 7.
    if (!(id >= 0 && moveToId(id)))
        setPos(ids_.isEmpty() ? -1 : qBound(0, oldPos, int(ids_.size()) - 1));
    emit currentChanged();
}

// An edit in progress counts as a change, even when the database stamp is unchanged.
bool Dataset::unchangedSinceRead() const { return isOpen() && !isEditing() && readStamp_ == Database::instance().stamp(); }

void Dataset::setPos(int p)
{
    postPending();
    // For example, with 5 rows p=7 gives 4, p=-3 gives 0, and an empty list gives -1. eof here
    // means only empty; next() sets it at the end.
    ids_.setCurrent(ids_.isEmpty() ? -1 : qBound(0, p, int(ids_.size()) - 1));
    bof_ = pos() <= 0;
    eof_ = ids_.isEmpty();
    emit currentChanged();
}

void Dataset::first()
{
    postPending();
    setPos(0);
    // setPos(0) already sets bof. eof is recomputed, since setPos leaves it true only when the
    // list is empty.
    bof_ = true;
    eof_ = ids_.isEmpty();
}

void Dataset::last()
{
    postPending();
    setPos(int(ids_.size()) - 1);
    // On a non-empty list both flags end false. A later next() sets eof, and prior() at row 0 sets
    // bof.
    eof_ = ids_.isEmpty();
    bof_ = ids_.isEmpty();
}

void Dataset::next()
{
    postPending();
    // At the last row the cursor stays put and only eof is set. A loop of next() until eof
    // therefore visits every row once.
    if (pos() + 1 < ids_.size()) {
        setPos(pos() + 1);
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void Dataset::prior()
{
    postPending();
    if (pos() > 0) {
        setPos(pos() - 1);
        eof_ = false;
    } else {
        bof_ = true;
    }
}

void Dataset::moveTo(int row)
{
    // Before posting, the row number is turned into an id. A post that re-reads may move the row
    // elsewhere, or hide it; in that case the plain position below is used.
    if (isEditing()) {
        // The row is named by its id: posting may re-read and re-order the rows.
        ids_.ensure(row, row);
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
    const int at = pos();
    ids_.ensure(at, at);
    // When the id is not the current row, rowOf() is used, which may read every id. The result is
    // -1 when the row is hidden or gone, and the cursor then does not move.
    const int i = pos() >= 0 && pos() < ids_.size() && ids_[pos()] == id ? pos() : rowOf(id);
    if (i < 0)
        return false;
    setPos(i);
    return true;
}

qint64 Dataset::currentId() const
{
    if (state_ == State::Insert)
        return -1;
    // After editRecord() this can be a record other than the cursor's row.
    if (state_ == State::Edit)
        return buffer_.id();
    return ids_.currentId();
}

void Dataset::prefetch(int firstRow, int lastRow) const
{
    // Clamped to the shown rows: with 100 rows, (-20, 30) becomes 0..30. Only ids not yet cached
    // are fetched, in one call.
    firstRow = qMax(0, firstRow);
    lastRow = qMin(int(ids_.size()) - 1, lastRow);
    ids_.ensure(firstRow, lastRow);
    QVector<qint64> wanted;
    for (int r = firstRow; r <= lastRow; ++r)
        if (!cache_.contains(ids_[r]))
            wanted << ids_[r];
    cache_.fetch(wanted);
}

const Record* Dataset::peek(int row) const
{
    if (row < 0 || row >= ids_.size())
        return nullptr;
    return cache_.find(ids_[row]);
}

const Record* Dataset::recordAt(int row) const
{
    if (row < 0 || row >= ids_.size())
        return nullptr;
    if (const Record* r = peek(row))
        return r;
    // A missing row is read together with a window around it. For example, with rowsShown_ 25, row
    // 200 reads rows 175..225. The row can still be null when the fetch returned nothing for its
    // id.
    if (rowsShown_ > 0)
        prefetch(row - rowsShown_, row + rowsShown_);
    else
        prefetch(row - IdWindow::kAbove, row + IdWindow::kBelow);
    return peek(row);
}

QVariant Dataset::value(const QString& field) const
{
    if (isEditing())
        return buffer_.record().value(field);
    const Record* r = recordAt(pos());
    if (!r) {
        // With no current row the field name is still checked before a null value is returned.
        column(field);
        return {};
    }
    return r->value(field);
}

Record Dataset::currentRecord() const
{
    if (isEditing())
        return buffer_.record();
    const Record* r = recordAt(pos());
    if (r)
        return *r;
    const ColumnsPtr cols = sharedColumns();
    // Without a current row the result is a record of null values over the current columns.
    return Record(cols, QVector<QVariant>(cols->count()));
}

void Dataset::setValue(const QString& field, const QVariant& v)
{
    if (!isEditing())
        throw DbError(QStringLiteral("A(z) %1 tábla nincs szerkesztés módban.").arg(tableName()));
    column(field);
    buffer_.set(field, v);
    // The current row's values changed, so views are told even though the cursor did not move.
    emit currentChanged();
}

void Dataset::requireBrowse(const char* what) const
{
    // Only a closed dataset is refused. Edit and Insert pass as well as Browse.
    if (state_ == State::Inactive)
        throw DbError(QStringLiteral("A(z) %1 tábla nincs megnyitva (%2).").arg(tableName(), QLatin1String(what)));
}

void Dataset::append()
{
    requireBrowse("append");
    // The edit in progress is stored first. The new row then has no id, and the cursor stays where
    // it was.
    postPending();
    buffer_.startNew();
    state_ = State::Insert;
    emit stateChanged();
    emit currentChanged();
}

void Dataset::edit()
{
    requireBrowse("edit");
    // Already editing, including Insert, keeps the edit as it is.
    if (isEditing())
        return;
    // The record is read if it is not cached. An empty dataset throws.
    const Record* r = recordAt(pos());
    if (!r)
        throw DbError(QStringLiteral("Nincs kiválasztott sor a(z) %1 táblában.").arg(tableName()));
    buffer_.start(*r);
    state_ = State::Edit;
    emit stateChanged();
}

void Dataset::editRecord(qint64 id)
{
    requireBrowse("edit");
    // The same record already in edit is kept with its written values. Any other edit is posted
    // first.
    if (state_ == State::Edit && buffer_.id() == id)
        return;
    postPending();
    // Looked up by id in the cache's store, so a record the filter hides can still be edited.
    std::optional<Record> r = recordById(id);
    if (!r)
        throw DbError(QStringLiteral("A(z) %1 táblában nincs meg a szerkesztett sor (%2).").arg(tableName()).arg(id));
    buffer_.start(std::move(*r));
    state_ = State::Edit;
    emit stateChanged();
    emit currentChanged();
}

std::optional<Record> Dataset::recordById(qint64 id) const { return cache_.byId(id); }

void Dataset::postPending()
{
    if (!isEditing())
        return;
    // An edit with nothing written is dropped. An appended row no one wrote to never reaches the
    // table.
    if (isModified())
        post();
    else
        cancel();
}

qint64 Dataset::post()
{
    if (!isEditing())
        return -1;
    const bool wasInsert = state_ == State::Insert;
    // The state changes only after store() returns. If it throws, the state and the buffer are
    // left as they were, and the edit stays pending.
    const EditBuffer::Stored stored = buffer_.store(wasInsert);
    state_ = State::Browse;
    buffer_.clear();
    if (stored.written)
        followPost(stored.id, wasInsert);
    emit stateChanged();
    emit currentChanged();
    return stored.id;
}

void Dataset::followPost(qint64 id, bool wasInsert)
{
    // An order, a condition or a filter may move or hide the posted row, so all rows are read
    // again and the row is found by id. If it is hidden, the old position is clamped.
    if (!scope_.order().isEmpty() || !scope_.condition().isEmpty() || filter_.any()) {
        const int oldPos = pos();
        loadIds();
        emit reset();
        if (!moveToId(id))
            setPos(ids_.isEmpty() ? -1 : qBound(0, oldPos, int(ids_.size()) - 1));
        return;
    }
    // Rows in id order: a new row is the last one, an updated row keeps its place, so
    // the ids need not be read again (a header table holds 100 000 rows).
    cache_.remove(id);
    invalidateKeys();
    filter_.forgetTexts();
    if (texts_.holdsAny())
        texts_.written(id, recordById(id));
    if (wasInsert) {
        ids_.append(id);
        emit reset();
        setPos(int(ids_.size()) - 1);
    } else if (pos() < 0 || (ids_.ensure(pos(), pos()), ids_[pos()] != id)) {
        if (const int row = rowOf(id); row >= 0)
            setPos(row);
    }
}

void Dataset::resumeEdit(const PendingEdit& edit)
{
    // A post that failed left its edit pending as it was.
    if ((edit.state != State::Edit && edit.state != State::Insert) || isEditing())
        return;
    requireBrowse("edit");
    // An edited row is current again, as it was when its edit began.
    if (edit.state == State::Edit)
        moveToId(edit.buffer.record.id());
    buffer_.restore(edit.buffer);
    state_ = edit.state;
    emit stateChanged();
    emit currentChanged();
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    state_ = State::Browse;
    buffer_.clear();
    emit stateChanged();
    emit currentChanged();
}

void Dataset::remove()
{
    requireBrowse("delete");
    if (isEditing()) {
        // A row that was never stored is discarded, and nothing is deleted.
        if (state_ == State::Insert) {
            cancel();
            return;
        }
        // An edit is dropped unposted. The row deleted is the cursor's row, which after
        // editRecord() is not the edited record.
        cancel();
    }
    const qint64 id = currentId();
    if (id < 0)
        throw DbError(QStringLiteral("Nincs törölhető sor a(z) %1 táblában.").arg(tableName()));
    {
        Transaction tx;
        // The in-memory lists are changed only after the commit. A throwing exec leaves them
        // untouched.
        Database::instance().exec(QStringLiteral("DELETE FROM ") + scope_.quotedTable() + QStringLiteral(" WHERE id=?"), {id});
        tx.commit();
    }
    // The filter is told the position ids_.remove() reports, when it reports one.
    if (const qsizetype at = ids_.remove(pos()); at >= 0)
        filter_.removedAt(at);
    texts_.removed(id);
    cache_.remove(id);
    invalidateKeys();
    emit reset();
    // Re-clamps the cursor, resets bof and eof, and emits currentChanged().
    setPos(pos());
}

const QVector<QString>& Dataset::keyColumn(const QString& field, bool folded) const
{
    // The texts are kept in the order of the shown ids, one per row.
    return texts_.inOrder(field, folded, ids_.vector());
}

std::optional<int> Dataset::findByIndex(const QString& field, const QString& key, int options, int startRow) const
{
    // A start past the last row gives the in-memory search nothing to find.
    if (startRow >= ids_.size())
        return std::nullopt;
    // nullopt means the index cannot answer, and find() then compares texts in memory.
    const std::optional<QVector<qint64>> found = idsByIndex(scope_, field, key, options & CaseInsensitive, options & PartialKey);
    if (!found)
        return std::nullopt;
    ids_.readAll();
    // The first of them in the dataset's order (rows left out by a filter are not shown).
    int best = -1;
    // With few ids, each one is looked up from startRow on. With more, the rows are scanned once
    // until the first member of the set is found.
    if (found->size() <= 8) {
        for (qint64 id : *found) {
            const int at = int(ids_.indexOf(id, startRow));
            if (at >= 0 && (best < 0 || at < best))
                best = at;
        }
    } else {
        const QSet<qint64> wanted(found->cbegin(), found->cend());
        for (int i = qMax(0, startRow); i < ids_.size() && best < 0; ++i)
            if (wanted.contains(ids_[i]))
                best = i;
    }
    // A -1 here is still an answer: the index matched only rows that are hidden or lie before
    // startRow, so find() returns -1 without scanning.
    return best;
}

int Dataset::find(const QString& field, const QString& key, int options, int startRow) const
{
    if (!isOpen())
        return -1;
    if (const std::optional<int> row = findByIndex(field, key, options, qMax(0, startRow)))
        return *row;
    // The key is folded like the column when matching ignores case. A partial key matches as a
    // prefix.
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
    // Posted first, so the search sees stored values and the row found is not shifted by a later
    // post.
    postPending();
    const int row = find(field, key, options);
    if (row < 0)
        return false;
    setPos(row);
    return true;
}

} // namespace db
