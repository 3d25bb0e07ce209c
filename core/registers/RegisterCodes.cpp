/*
 * Finds new codes for the product and customer registers. A product code takes the first character
 * and the number after it from the last code in code order, then steps the number past codes
 * already in use, which TakenCodes checks by binary search over all codes of the column. When the
 * four-digit range runs out, it falls back to a prefix-free five-digit gap search from 00001. A
 * customer code reads the table's highest code directly through SQL and adds one. Both throw
 * DbError when the digits they read are not a number.
 */
#include "core/registers/RegisterCodes.h"
#include "core/routines/Routines.h"
#include "core/db/Dataset.h"
#include "core/db/DbError.h"
#include <algorithm>

namespace registercodes {

namespace {

QString notANumber(const QString& text) { return QStringLiteral("„%1” nem érvényes egész szám.").arg(text); }

// Whether a code beginning with `candidate` exists (case-insensitive, as the lookup does).
class TakenCodes {
public:
    // The folded codes are copied and sorted once, so each later check costs one binary search.
    explicit TakenCodes(const QVector<QString>& folded) : codes_(folded.begin(), folded.end())
    {
        std::sort(codes_.begin(), codes_.end());
    }
    // Any code starting with the candidate counts as taken. All such codes sort at or after the
    // candidate and next to one another, so the first code not below it decides.
    bool taken(const QString& candidate) const
    {
        const QString k = db::Dataset::fold(candidate);
        auto it = std::lower_bound(codes_.begin(), codes_.end(), k);
        return it != codes_.end() && it->startsWith(k);
    }

private:
    std::vector<QString> codes_;
};

} // namespace

ProductCode newProductCode(db::Dataset& products)
{
    // Filters are cleared first so that the last row is the last code of the whole register, not
    // only of the rows shown.
    products.clearTextFilter();
    products.clearFilter();
    if (products.order() != QStringList{QStringLiteral("KOD")})
        products.setOrder({QStringLiteral("KOD")});
    products.last();

    QString prefix = QStringLiteral("0");
    qint64 number = 1;
    if (!products.isEmpty()) {
        const QString last = products.text(QStringLiteral("KOD"));
        prefix = last.left(1);
        bool ok = false;
        // Only the four characters after the prefix are read, e.g. "A0123" gives prefix "A" and
        // number 123, so the first candidate is "A0124"; an empty register starts from "0" and 1,
        // giving "00002".
        number = last.mid(1, 4).toLongLong(&ok);
        if (!ok)
            throw db::DbError(notANumber(last.mid(1, 4)));
    }
    const TakenCodes codes(products.columnTexts(QStringLiteral("KOD"), true));
    ++number;
    QString digits = nullakkal_kiegeszit(number, 4);
    QString candidate = prefix + digits;
    // The digits are compared as text, so the walk past taken codes stops once the digits reach
    // "9990".
    while (codes.taken(candidate) && digits < QLatin1String("9990")) {
        ++number;
        digits = nullakkal_kiegeszit(number, 4);
        candidate = prefix + digits;
    }
    ProductCode result;
    // Still taken at the top of the range: the search restarts without the prefix at "00001" and
    // walks up to "65000".
    if (codes.taken(candidate)) {
        result.gapSearched = true;
        qint64 n = 1;
        candidate = nullakkal_kiegeszit(n, 5);
        while (codes.taken(candidate) && candidate < QLatin1String("65000"))
            candidate = nullakkal_kiegeszit(++n, 5);
    }
    // When even the gap search ends on a taken code, the code stays empty and the caller sees no
    // free code.
    if (!codes.taken(candidate))
        result.code = candidate;
    return result;
}

QString newCustomerCode(db::Dataset& customers)
{
    if (customers.order() != QStringList{QStringLiteral("KOD")})
        customers.setOrder({QStringLiteral("KOD")});
    customers.last();
    // The last code of the whole table, also while the word filter hides rows.
    QSqlQuery q = db::Database::instance().exec(QStringLiteral("SELECT KOD FROM ugyfelek ORDER BY KOD DESC, id DESC LIMIT 1"));
    qint64 number = 1;
    if (db::nextRow(q)) {
        const QString last = q.value(0).toString();
        // An empty highest code leaves the number at 1 without the increment, giving "00001";
        // "00041" gives 42 and "00042".
        if (!last.isEmpty()) {
            bool ok = false;
            number = last.trimmed().toLongLong(&ok);
            if (!ok)
                throw db::DbError(notANumber(last));
            ++number;
        }
    }
    return nullakkal_kiegeszit(number, 5);
}

} // namespace registercodes
