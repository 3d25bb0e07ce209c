#pragma once
#include "core/db/ColumnTexts.h"
#include <functional>

namespace db {

// The filters a dataset applies in memory: a test of whole rows, tried on each row as it is
// read, and a test of one column's text, tried over that column's texts kept in memory, so
// changing it reads nothing again (the word filters of the registers).
class RowFilter {
public:
    using Predicate = std::function<bool(const Record&)>;
    using TextTest = std::function<bool(const QString&)>;

    const Predicate& predicate() const { return predicate_; }
    void setPredicate(Predicate p) { predicate_ = std::move(p); }
    const TextTest& textTest() const { return textTest_; }
    const QString& textField() const { return textField_; }
    void setTextTest(const QString& field, TextTest test)
    {
        textField_ = test ? field : QString();
        textTest_ = std::move(test);
    }
    bool any() const { return bool(predicate_) || bool(textTest_); }

    // The ids of `all` whose text the text test accepts (all of them without a test). The
    // column's texts in the order of `all` are kept until forgetTexts().
    QVector<qint64> kept(const QVector<qint64>& all, ColumnTexts& texts);
    // `all` changed order or content.
    void forgetTexts() { allTexts_.clear(); }
    // The row at this place of `all` was deleted.
    void removedAt(qsizetype at)
    {
        for (auto& t : allTexts_)
            t.second.remove(at);
    }

private:
    Predicate predicate_;
    QString textField_;
    TextTest textTest_;
    std::map<QString, QVector<QString>> allTexts_; // by lower-case field, parallel to `all`
};

} // namespace db
