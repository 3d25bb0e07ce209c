#pragma once
#include "core/db/ColumnTexts.h"
#include "core/db/EditBuffer.h"
#include "core/db/IdWindow.h"
#include "core/db/PrefixSearch.h"
#include "core/db/Record.h"
#include "core/db/RowCache.h"
#include "core/db/RowFilter.h"
#include "core/db/TableScope.h"
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {

// A table seen as an ordered list of rows with one current row, as the windows use it:
// move, read and write fields of the current row, append/edit/post/cancel/delete,
// locate by a key, filter and order. Rows are read in pages on demand, so a table of
// 100 000 invoices opens without reading all of them.
//
// Edits behave as in a data-aware table: every move, re-read, re-order and re-filter
// first posts a pending edit that holds written values and drops one that holds none
// (an untouched new row); a post that fails throws, and the edit stays as it was.
// Moves name rows by their id, so a post that re-reads the rows does not shift them.
//
// The dataset directs its pieces, each over one TableScope: IdWindow (which rows, where the
// cursor stands), RowCache (rows read), ColumnTexts and RowFilter (texts in memory, the
// in-memory filters), EditBuffer (the edit) and PrefixSearch (searches through an index).
class Dataset : public QObject, public FieldReader {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    using Predicate = RowFilter::Predicate;

    explicit Dataset(const QString& table, QObject* parent = nullptr);
    ~Dataset() override;

    QString tableName() const { return scope_.table(); }
    // The table's columns as they are now (read again after a schema change).
    const Columns& columns() const { return scope_.columns(); }
    ColumnsPtr sharedColumns() const { return scope_.sharedColumns(); }

    // Order by these columns (names checked against the table); "-NAME" sorts descending.
    void setOrder(const QStringList& columns);
    QStringList order() const { return scope_.order(); }
    // A condition written by the program (never by the user), with its values bound.
    void setCondition(const QString& where, const QVariantList& params = {});
    // A row filter evaluated in memory on every row (the word filters of the registers).
    void setFilter(Predicate filter);
    void clearFilter() { setFilter({}); }
    bool hasFilter() const { return filter_.any(); }
    // A filter on one column's text. It is evaluated over a copy of the column kept in
    // memory, so changing it does not read the table again; writes and refresh() do.
    using TextTest = RowFilter::TextTest;
    void setTextFilter(const QString& field, TextTest test);
    void clearTextFilter() { setTextFilter({}, {}); }

    void open();
    void close();
    bool isOpen() const { return state_ != State::Inactive; }
    // Reads the rows again, keeping the current row when it still exists.
    void refresh();
    // Nothing in the database has changed since the rows were last read: a refresh would
    // show the same rows.
    bool unchangedSinceRead() const;

    int recordCount() const { return int(ids_.size()); }
    bool isEmpty() const { return ids_.isEmpty(); }
    int pos() const { return ids_.current(); } // -1 when empty
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void last();
    void next();
    void prior();
    // Moves to the row shown at `row` before a pending edit was posted.
    void moveTo(int row);
    bool moveToId(qint64 id);
    // The record being edited (-1 for a new row), else the current row's; -1 when empty.
    qint64 currentId() const;
    // The row of an id among the rows shown; -1 when the filter hides it.
    int rowOf(qint64 id) const;
    // The ids of every row, in order (reads those not read yet).
    const QVector<qint64>& ids() const;
    // The id of one row as far as it has been read; -1 when not yet (never reads).
    qint64 peekId(int row) const { return ids_.peek(row); }

    // Current row (or the edit buffer while editing).
    QVariant value(const QString& field) const override;
    void setValue(const QString& field, const QVariant& v);
    Record currentRecord() const;

    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }
    // A field of the edit buffer was written since append() or edit().
    bool isModified() const { return isEditing() && buffer_.isModified(); }
    void append();
    void edit();
    // Puts the record with this id into edit state, whether or not the filter shows it;
    // the current row stays where it is. A dialog keeps editing its own record this way.
    void editRecord(qint64 id);
    // Stores the edit; returns the record's id (-1 when nothing was being edited).
    // Written numbers that are not numbers refuse the post with a message.
    qint64 post();
    void cancel();
    void remove();
    // Posts a pending edit that holds written values, drops one that holds none.
    void postPending();
    // A pending edit as it stands, taken before an operation posts it; when the operation's
    // transaction is rolled back, resumeEdit() takes it up again with every value written,
    // on the rows as they are after a refresh().
    struct PendingEdit {
        State state = State::Browse;
        EditBuffer::Snapshot buffer;
    };
    PendingEdit pendingEdit() const { return {state_, buffer_.snapshot()}; }
    void resumeEdit(const PendingEdit& edit);
    // A stored record by its id, also one the filter hides.
    std::optional<Record> recordById(qint64 id) const;

    // Finds the first row (in the current order) whose field matches; moves there on success.
    bool locate(const QString& field, const QString& key, int options = CaseInsensitive | PartialKey);
    // As locate, but starting at a row and not moving.
    int find(const QString& field, const QString& key, int options, int startRow = 0) const;

    // The first row in the order of `field` (text order, ties by id) whose text begins with
    // `prefix`, compared case-insensitively with Unicode folding; among the rows shown. The
    // incremental search of the registers: answered through the field's index, a handful
    // of lookups, without reading the column.
    using Found = PrefixMatch;
    Found firstWithPrefix(const QString& field, const QString& prefix) const;

    // How many rows the grid showing the dataset has room for: a row asked for is read with
    // a screen of rows above and below it, whichever way the grid scrolled to show it.
    void setRowsShown(int rows) { rowsShown_ = rows; }

    // Rows for views: recordAt() may read the database, peek() never does.
    const Record* recordAt(int row) const;
    const Record* peek(int row) const;
    void prefetch(int firstRow, int lastRow) const;

    // The texts of one column for every row, parallel to ids() (case-folded on request);
    // kept until the rows change.
    const QVector<QString>& columnTexts(const QString& field, bool folded = false) const { return keyColumn(field, folded); }

    static QString fold(const QString& s) { return ColumnTexts::fold(s); }

signals:
    void reset();          // rows read again, order or filter changed
    void currentChanged(); // another row, or the current row's values changed
    void stateChanged();

protected:
    int declaredLength(const QString& field) const override;

private:
    void loadIds();
    void readIds();
    void applyTextFilter();
    void setPos(int p);
    // The rows shown or their keys changed: what was kept in their order is dropped.
    void invalidateKeys() const
    {
        texts_.forgetOrder();
        ids_.forgetAnchors();
    }
    const QVector<QString>& keyColumn(const QString& field, bool folded) const;
    int column(const QString& field) const { return scope_.column(field); }
    // find() through the table's index on the field; nullopt where the index cannot answer
    // exactly as the in-memory comparison would.
    std::optional<int> findByIndex(const QString& field, const QString& key, int options, int startRow) const;
    void requireBrowse(const char* what) const;
    // After a post: the kept texts follow the row, the rows shown and the current row too.
    void followPost(qint64 id, bool wasInsert);

    // The pieces, each over the same scope: which rows are shown and where the cursor
    // stands, the rows read, the kept column texts, the in-memory filters, the edit.
    TableScope scope_;
    mutable IdWindow ids_{scope_};
    mutable RowCache cache_{scope_};
    mutable ColumnTexts texts_{scope_};
    RowFilter filter_;
    EditBuffer buffer_{scope_};

    State state_ = State::Inactive;
    int rowsShown_ = 0;
    Database::Stamp readStamp_;
    bool eof_ = true;
    bool bof_ = true;
};

} // namespace db
