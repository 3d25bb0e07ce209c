#pragma once
#include <QString>
#include <QVariant>

namespace db {
class Dataset;
class FieldReader;
} // namespace db

// Rules of the product register that need no window.
namespace productrules {

// Gross unit price: (rate + 100) x net / 100; null when the rate is empty, 0 when it is
// not a whole number.
QVariant bruttoEgysegar(const db::FieldReader& product);
// A bar code read on a Hungarian keyboard: every "ö" becomes "0".
QString cleanBarcode(const QString& code);
// The default values of a new product under the given code.
void fillNewProduct(db::Dataset& products, const QString& code);

inline const QString kAfaKotelezo = QStringLiteral("Az ÁFA kitöltése kötelező. [0,5,18,27] ");
inline const QString kNevKotelezo = QStringLiteral("A megnevezés kitöltése kötelező.  ");
// What keeps the product from being saved: the messages of the empty name and rate, or
// an empty text.
QString missingFields(const db::FieldReader& product);

} // namespace productrules
