#pragma once
#include "core/registers/RegisterDescription.h"
#include <QString>

namespace db {
class Dataset;
}

// The search text `betuk`, the chosen order `rendezettseg`, the incremental search, the
// word filter and the picker's cancel mark of one register window, over its dataset.
// The windows only pass keys and texts in.
class RegisterSearch {
public:
    RegisterSearch(const RegisterDescription& desc, db::Dataset* dataset);

    const RegisterDescription& desc() const { return desc_; }
    db::Dataset* dataset() const { return ds_; }

    // Opens the dataset in the register's opening order (code, or the stored order) and
    // empties the search text.
    void open();

    QString betuk() const { return betuk_; }
    void setBetuk(const QString& text)
    {
        betuk_ = text;
        cancelled_ = false;
    }
    int rendezettseg() const { return rendezettseg_; }

    // A character typed in the grid: appended to the search text, then searched.
    // True when a row was found; a miss empties the text and sounds "nincs".
    bool typed(QChar c);
    // Searches the current text as it is (Enter in the product register's search edit).
    bool search();
    // Enter in the named days' search edit: the first code beginning with the text, in the
    // case written; a miss changes nothing.
    bool locateCodeExactCase();

    // The order buttons: 1 by code, 2 by name.
    void setRendezettseg(int order);
    QStringList orderFields(int order) const;

    // Before the register is shown: a cancel mark left from an earlier pick is dropped, and
    // the registers that position on a preset code do so.
    void activate();
    // "Mégse", Escape, the close box: the search text goes and the search is marked
    // cancelled until a new text or the next showing.
    void cancel()
    {
        betuk_.clear();
        cancelled_ = true;
    }
    bool cancelled() const { return cancelled_; }

    // The word filter: `mszuro` and the column chosen in `msturomezonev`. An empty text
    // switches the filter off; otherwise the first remaining row becomes current.
    void setWordFilter(const QString& mszuro, const QString& msturomezonev);
    bool wordFilterOn() const { return filterOn_; }
    // The column a choice of `msturomezonev` filters on; empty for any other text.
    QString wordFilterField(const QString& choice) const;
    // Whether a column text passes a filter text: a to z compare as A to Z, every other
    // letter as typed; the filter text is plain text, no pattern.
    static bool wordFilterAccepts(const QString& text, const QString& filter);

private:
    int limitFor(int limit, const QString& field, qint64 id) const;

    const RegisterDescription& desc_;
    db::Dataset* ds_;
    QString betuk_;
    bool cancelled_ = false;
    int rendezettseg_ = 1;
    bool filterOn_ = false;
};
