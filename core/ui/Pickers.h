#pragma once
#include <QString>

class QWidget;

// The long-lived registers used as pickers. Each shows its register modally with the
// search text preset to `key` (a null key keeps the register's search text); true means
// the user chose a row, and the register's dataset in the data module (adat->tcikktorzs,
// tugyfelek, titjsztj, tvarosok) stands on it. A cancel leaves "xxx" in the register's
// search text; a choice leaves the search text empty for the next use.
namespace pickers {
bool product(const QString& key = {});
bool customer(const QString& key = {});
bool classificationCode(const QString& key = {});
bool town(const QString& key = {});

// The same, with the register's exit button captioned `exitCaption` and its "Mégse"
// shown while it is open; afterwards the exit button reads `captionAfter` and "Mégse"
// is hidden again (the item dialogs and the stock card).
bool product(const QString& key, const QString& exitCaption, const QString& captionAfter);
bool customer(const QString& key, const QString& exitCaption, const QString& captionAfter);
} // namespace pickers
