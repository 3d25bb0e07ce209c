/*
 * Applies the text test over one column's texts. These are read once per lower-case field name and
 * kept parallel to `all`, so a changed test reruns only in memory.
 */
#include "core/db/RowFilter.h"

namespace db {

QVector<qint64> RowFilter::kept(const QVector<qint64>& all, ColumnTexts& columnTexts)
{
    if (!textTest_)
        return all;
    const QString key = textField_.toLower();
    auto it = allTexts_.find(key);
    if (it == allTexts_.end()) {
        const QHash<qint64, QString>& byId = columnTexts.byId(textField_, false, all.size());
        QVector<QString> texts;
        texts.reserve(all.size());
        for (qint64 id : all)
            texts.append(byId.value(id));
        it = allTexts_.emplace(key, std::move(texts)).first;
    }
    const QVector<QString>& texts = it->second;
    QVector<qint64> kept;
    kept.reserve(all.size());
    for (int i = 0; i < all.size(); ++i)
        if (textTest_(texts[i]))
            kept.append(all[i]);
    return kept;
}

} // namespace db
