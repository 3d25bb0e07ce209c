#pragma once
#include "core/db/TableScope.h"
#include <optional>

namespace db {

// The searches of a dataset that go through a text column's index: the incremental search of
// the registers (the first text that begins with what was typed, in any case) and locate.
// Each answers with a handful of lookups, without reading the column; where the index
// cannot answer exactly as a comparison in memory would, they say so (nullopt) and the
// caller compares in memory.

struct PrefixMatch {
    qint64 id = -1; // -1: no row begins so
    QString text;
};

// Every character whose case folding is that of `c`, in text order: "A", "a" for "a"; "K",
// "k" and the Kelvin sign for "k". Folding takes one character to one character.
QVector<QChar> caseVariants(QChar c);

// The first row in the order of `field` (text order, ties by id) whose text begins with
// `prefix`, compared case-insensitively with Unicode folding, among the rows of the scope's
// condition. A null prefix finds the first row of all, nulls too; an empty one the first
// row with a text.
std::optional<PrefixMatch> firstWithPrefixByIndex(const TableScope& scope, const QString& field, const QString& prefix);

// The same among texts in memory, `folded` and `raw` parallel to `ids`: the first in that
// order when the rows are ordered by the field (`inOrder`), else the least text, ties by id.
PrefixMatch firstWithPrefixIn(const QVector<QString>& folded, const QVector<QString>& raw, const QVector<qint64>& ids,
                              const QString& prefix, bool inOrder);

// The ids, in no order, of the rows whose text in `field` is `key` (`partial`: begins with it),
// case-insensitively on request.
std::optional<QVector<qint64>> idsByIndex(const TableScope& scope, const QString& field, const QString& key, bool caseInsensitive,
                                          bool partial);

} // namespace db
