#include "core/registers/RegisterSearch.h"
#include "core/settings/Settings.h"
#include "core/routines/Sound.h"
#include "core/db/Dataset.h"

using db::Dataset;

RegisterSearch::RegisterSearch(const RegisterDescription& desc, Dataset* dataset) : desc_(desc), ds_(dataset) {}

void RegisterSearch::open()
{
    betuk_.clear();
    rendezettseg_ = 1;
    // A register that opens in the stored order gets it back although an earlier window
    // on the same dataset left it ordered by a search.
    const QStringList order = desc_.ordersAtOpen ? orderFields(1) : QStringList();
    if (ds_->order() != order)
        ds_->setOrder(order);
    ds_->open();
}

QStringList RegisterSearch::orderFields(int order) const
{
    return {order == 2 ? desc_.nameField : desc_.codeField};
}

void RegisterSearch::setRendezettseg(int order)
{
    rendezettseg_ = order == 2 ? 2 : 1;
    if (ds_->order() != orderFields(rendezettseg_))
        ds_->setOrder(orderFields(rendezettseg_));
}

bool RegisterSearch::typed(QChar c)
{
    ds_->postPending();
    betuk_ += c;
    return search();
}

// The row a case-insensitive prefix lookup would reach with the table ordered by `field`
// (text order, ties by row id), found without reordering the table.
int RegisterSearch::firstInOrder(const QString& field, const QString& s) const
{
    const QVector<QString>& folded = ds_->columnTexts(field, true);
    const QString key = Dataset::fold(s);
    const bool inOrder = ds_->order() == QStringList{field};
    const QVector<QString>* raw = nullptr;
    const QVector<qint64>& ids = ds_->ids();
    int best = -1;
    for (int i = 0; i < folded.size(); ++i) {
        if (!folded[i].startsWith(key))
            continue;
        if (inOrder)
            return i;
        if (best < 0) {
            best = i;
            raw = &ds_->columnTexts(field, false);
            continue;
        }
        const int c = (*raw)[i].compare((*raw)[best]);
        if (c < 0 || (c == 0 && ids[i] < ids[best]))
            best = i;
    }
    return best;
}

int RegisterSearch::limitFor(int limit, const QString& field, int row) const
{
    if (limit > 0)
        return limit;
    const QVector<QString>& raw = ds_->columnTexts(field, false);
    return row >= 0 && row < raw.size() ? int(raw[row].size()) : 0;
}

bool RegisterSearch::search()
{
    if (!ds_->isOpen())
        return false;
    // The rows searched are the stored ones, the pending edit among them.
    ds_->postPending();
    const QString s = betuk_;
    const int len = int(s.size());
    const QVector<qint64>& ids = ds_->ids();
    int row = ds_->pos();
    bool found = false;

    // By code first, then by name; each lookup must also match in the case written.
    QString leftBy = desc_.codeField;
    if (len <= limitFor(desc_.codeLimit, desc_.codeField, row)) {
        const int r = firstInOrder(desc_.codeField, s);
        if (r >= 0) {
            row = r;
            found = ds_->columnTexts(desc_.codeField)[r].startsWith(s);
        }
    }
    if (!found) {
        leftBy = desc_.nameField;
        if (len <= limitFor(desc_.nameLimit, desc_.nameField, row)) {
            const int r = firstInOrder(desc_.nameField, s);
            if (r >= 0) {
                row = r;
                found = ds_->columnTexts(desc_.nameField)[r].startsWith(s);
            }
        }
    }
    if (!found) {
        betuk_.clear();
        if (settings().kellsound)
            hang(QStringLiteral("nincs"));
    }

    const qint64 id = row >= 0 && row < ids.size() ? ids[row] : -1;
    const QStringList order = desc_.restoresOrder ? orderFields(rendezettseg_) : QStringList{leftBy};
    if (ds_->order() != order)
        ds_->setOrder(order);
    if (id >= 0 && ds_->currentId() != id)
        ds_->moveToId(id);
    return found;
}

bool RegisterSearch::locateCodeExactCase()
{
    return ds_->locate(desc_.codeField, betuk_, Dataset::PartialKey);
}

void RegisterSearch::activate()
{
    if (cancelled())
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
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (upperAscii(t[i]) != first)
            continue;
        qsizetype j = 1;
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
    if (field.isEmpty())
        ds_->clearTextFilter();   // any other column choice lets every row through
    else
        ds_->setTextFilter(field, [mszuro](const QString& t) { return wordFilterAccepts(t, mszuro); });
    ds_->first();
}
