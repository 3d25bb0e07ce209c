#pragma once
#include <QString>
#include <QVariant>

// Numbers as the program shows and prints them: thousands grouped by a blank, the decimal
// comma. Every window, grid and printout takes its amounts from here (through the report
// masks of the same engine), and db::numberFromText reads all of these forms back.
// Documents and exports keep their own locale-independent forms.
namespace numbertext {

// Amounts: "3 250,00", "-3 250,00", "0,00".
QString amount(double v);
// An amount in an edit: at least two decimals and every further one it holds, so that
// taking the text back changes nothing ("3 250,00", "0,125").
QString amountForEdit(double v);
// Quantities: as many decimals as they have, up to three ("2,5", "1 250", "0,125").
QString quantity(double v);
// Any other number of a column (rates, days, codes): the decimal comma, no grouping ("2,5").
QString plain(double v);
// The same for a field value; a null or non-number value gives an empty text or the text itself.
QString amount(const QVariant& v);
QString quantity(const QVariant& v);

} // namespace numbertext
