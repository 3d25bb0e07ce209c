#pragma once
#include <QString>
#include <optional>

namespace db {
class Dataset;
}

// New codes of the customer and product registers.
namespace registercodes {

struct ProductCode {
    QString code;             // empty when no free code was found
    bool gapSearched = false; // the upper limit was reached and the slow gap search ran
};

// The code for a new product, from the last code in code order: its first character and
// the number after it plus one (at least four digits), past codes already taken; at the
// top of the range a gap search from 00001. Throws DbError when the last code's digits are
// not a number. `products` is left ordered by code, unfiltered, on its last row.
ProductCode newProductCode(db::Dataset& products);

// The code for a new customer: the last code of the table in code order plus one, five
// digits; `customers` is left ordered by code on its last row.
// Throws DbError when the last code is not a number.
QString newCustomerCode(db::Dataset& customers);

} // namespace registercodes
