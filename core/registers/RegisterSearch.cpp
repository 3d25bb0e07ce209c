/*
 * Drives the keyboard search, the order buttons, the word filter and the picker's cancel mark of
 * one register window over its dataset, ruled by the register's RegisterDescription. open resets
 * the state and orders the dataset before opening it. typed and search look a text up by code and
 * then by name, move to the row and restore the order. activate runs before each showing and
 * consumes a cancel mark that cancel left. setWordFilter installs a case-folding substring test as
 * the dataset's text filter.
 */
#include "core/registers/RegisterSearch.h"
#include "core/settings/Settings.h"
#include "core/routines/Sound.h"
#include "core/db/Dataset.h"
#include <utility>

using db::Dataset;

RegisterSearch::RegisterSearch(const RegisterDescription& desc, Dataset* dataset) : desc_(desc), ds_(dataset) {}

void RegisterSearch::open()
{
    betuk_.clear();
    cancelled_ = false;
    rendezettseg_ = 1;
    // A register that opens in the stored order gets it back although an earlier window
    // on the same dataset left it ordered by a search.
    const QStringList order = desc_.ordersAtOpen ? orderFields(1) : QStringList();
    // The order is only set when it differs, and it is set before open so the dataset opens
    // already in it.
    if (ds_->order() != order)
        ds_->setOrder(order);
    ds_->open();
}

QStringList RegisterSearch::orderFields(int order) const { return {order == 2 ? desc_.nameField : desc_.codeField}; }

void RegisterSearch::setRendezettseg(int order)
{
    // Any value other than 2 means the code order.
    rendezettseg_ = order == 2 ? 2 : 1;
    if (ds_->order() != orderFields(rendezettseg_))
        ds_->setOrder(orderFields(rendezettseg_));
}

bool RegisterSearch::typed(QChar c)
{
    ds_->postPending();
    betuk_ += c;
    cancelled_ = false;
    return search();
}

int RegisterSearch::limitFor(int limit, const QString& field, qint64 id) const
{
    if (limit > 0)
        return limit;
    // With limit 0 the limit is the length of the row's text in that column; without a current row
    // it is 0, so only an empty text passes.
    const std::optional<db::Record> r = id >= 0 ? ds_->recordById(id) : std::nullopt;
    return r ? int(r->text(field).size()) : 0;
}

bool RegisterSearch::search()
{
    if (!ds_->isOpen())
        return false;
    // The rows searched are the stored ones, the pending edit among them.
    ds_->postPending();
    const QString s = betuk_;
    const int len = int(s.size());
    qint64 id = ds_->currentId();
    bool found = false;

    // By code first, then by name: the first row in the column's order that begins with the
    // text in any case; it counts as found when it also begins so in the case written.
    QString leftBy = desc_.codeField;
    if (len <= limitFor(desc_.codeLimit, desc_.codeField, id)) {
        const Dataset::Found f = ds_->firstWithPrefix(desc_.codeField, s);
        if (f.id >= 0) {
            id = f.id;
            // A case-insensitive match still moves the current row there even when it does not
            // count as found.
            found = f.text.startsWith(s);
        }
    }
    if (!found) {
        // The name column is kept even when the name search is skipped by its limit, so a miss
        // without restoring leaves name order.
        leftBy = desc_.nameField;
        // The name limit is measured on the row the code search reached, if any.
        if (len <= limitFor(desc_.nameLimit, desc_.nameField, id)) {
            const Dataset::Found f = ds_->firstWithPrefix(desc_.nameField, s);
            if (f.id >= 0) {
                id = f.id;
                found = f.text.startsWith(s);
            }
        }
    }
    // A miss clears the text so that the next typed key starts a new search.
    if (!found) {
        betuk_.clear();
        if (settings().kellsound)
            hang(QStringLiteral("nincs"));
    }

    const QStringList order = desc_.restoresOrder ? orderFields(rendezettseg_) : QStringList{leftBy};
    if (ds_->order() != order)
        ds_->setOrder(order);
    // The row is moved after the reorder, so it stays current in the order that remains.
    if (id >= 0 && ds_->currentId() != id)
        ds_->moveToId(id);
    return found;
}

bool RegisterSearch::locateCodeExactCase() { return ds_->locate(desc_.codeField, betuk_, Dataset::PartialKey); }

void RegisterSearch::activate()
{
    // exchange clears the mark and reports whether it was set, so a cancel empties the text only
    // once.
    if (std::exchange(cancelled_, false))
        betuk_.clear();
    if (desc_.positionsOnActivation && !betuk_.isEmpty() && ds_->isOpen())
        ds_->locate(desc_.codeField, betuk_, settings().kereses_opciok);
}

QString RegisterSearch::wordFilterField(const QString& choice) const
{
    if (desc_.nameChoices.contains(choice))
        return desc_.nameField;
    if (choice == QStringLiteral("Sorszám"))
        return desc_.codeField;
    if (choice == QStringLiteral("Információ"))
        return QStringLiteral("INFORMACIO");
    return {};
}

namespace {
inline char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
} // namespace

bool RegisterSearch::wordFilterAccepts(const QString& text, const QString& filter)
{
    const qsizetype n = text.size(), m = filter.size();
    if (m == 0)
        return true;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* f = reinterpret_cast<const char16_t*>(filter.utf16());
    const char16_t first = upperAscii(f[0]);
    // Each start position needs room for the whole filter, which keeps t[i + j] inside the text; a
    // text shorter than the filter fails.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (upperAscii(t[i]) != first)
            continue;
        qsizetype j = 1;
        // Only a to z are folded, so "á" and "Á" still differ, e.g. filter "OV" passes "Kovács" at
        // its second letter.
        while (j < m && upperAscii(t[i + j]) == upperAscii(f[j]))
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

void RegisterSearch::setWordFilter(const QString& mszuro, const QString& msturomezonev)
{
    const QString field = wordFilterField(msturomezonev);
    if (mszuro.isEmpty()) {
        filterOn_ = false;
        ds_->clearTextFilter();
        return;
    }
    filterOn_ = true;
    // The filter still counts as on here although no row is hidden.
    if (field.isEmpty())
        ds_->clearTextFilter(); // any other column choice lets every row through
    else
        ds_->setTextFilter(field, [mszuro](const QString& t) { return wordFilterAccepts(t, mszuro); });
    // The current row may have been filtered out, so the first remaining row is made current.
    ds_->first();
}
