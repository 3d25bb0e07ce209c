#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace db {
class Dataset;
class FieldReader;
} // namespace db

// Rules of the customer register that need no window: the tax-number check digit, the
// formal check of a customer, the address line and the EU tax number.
namespace customerrules {

inline const QString kMaganszemely = QStringLiteral("BM Magánszemély");
inline const QString kIsmeretlen = QStringLiteral("?? Ismeretlen");
inline const QString kBelfoldiCeg = QStringLiteral("BK Belföldi cég,válalkozás");

// Check digit of a Hungarian tax number: the first eight characters are its digits; true
// when the eighth is right. Empty when those characters are not eight digits.
std::optional<bool> AdoszamEllenorzes(const QString& text);

// The message shown for a tax number whose digits cannot be checked.
QString malformedMessage(const QString& digits);

// The outcome of the formal check for a tax number as typed and the stored category.
// Digits that are not digits make the number invalid and the category "?? Ismeretlen",
// in the check of one customer and in "Mind->" alike; `error` then says why.
struct FormalResult {
    bool ervenyes = false;
    QString kategoria;
    std::optional<QString> error; // the digits were not digits
};
FormalResult formalResult(const QString& adoszam, const QString& navKategoria);

// The formal check of the customer with this id (written and committed), whichever row
// is current. Returns the error message when the tax number's digits cannot be checked.
std::optional<QString> formalCheck(db::Dataset& customers, qint64 id);

// "Mind->": the formal check of every row in the current order, as one operation. A tax
// number that cannot be checked marks its customer as the single check does, and the
// run goes on.
// `progress` receives each customer's name and address before its check.
void checkAll(db::Dataset& customers, const std::function<void(const QString&)>& progress);

// The eight digits of a tax number as typed, "HU" in front removed.
QString taxDigits(const QString& adoszam);
// The EU tax number "HU" + the eight digits; empty unless the number is valid.
QString euTaxNumber(const db::FieldReader& customer);
// The one-line address joined from its parts.
QString joinAddress(const db::FieldReader& customer);
// Whether the postal code, town, address line or street name is missing.
bool addressIncomplete(const db::FieldReader& customer);
QString incompleteAddressMessage();

// The taxpayer query's reply file for the eight digits, in the working directory.
QString navReplyPath(const QString& digits);
// The value of the element that a reply line holds: the text between the last ">" before
// the line's first "</" and that "</"; empty without "</".
QString xml_ertek(const QString& line);
// What the authority's reply says about the taxpayer: the values of the lines holding the
// searched tags, each after one blank, in the order of the lines. Empty without a file.
QString navReplyInfo(const QString& path);

// What the authority said about a tax number: valid, not valid, or it could not be asked
// (no connection, an error of the authority, a reply that is not the expected document).
struct TaxpayerAnswer {
    enum class Kind { Valid, Invalid, NotAsked };
    Kind kind = Kind::NotAsked;
    QString info; // what the reply says about the taxpayer, each value after one blank
    QString why;  // why it could not be asked
};
using TaxpayerQuery = std::function<TaxpayerAnswer(const QString& digits)>;
// The query at the authority; the application installs it with the online client.
void setTaxpayerQuery(TaxpayerQuery query);

// The check at the authority of the customer with this id, when its number passed the
// formal check (nothing happens otherwise: no value). Valid and invalid answers are
// written with the date of the check and committed; when the authority could not be asked
// the customer keeps its flag, category and information. Returns the message for the user.
std::optional<QString> navCheck(db::Dataset& customers, qint64 id);

} // namespace customerrules
