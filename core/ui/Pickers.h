#pragma once
#include <QString>

class QWidget;

// The long-lived registers used as pickers. Each shows its register modally with the
// search text preset to `key`; true means the user chose a row, and the register's
// dataset in the data module (adat->tcikktorzs, tugyfelek, titjsztj, tvarosok) stands on it.
namespace pickers {
bool product(const QString& key = {});
bool customer(const QString& key = {});
bool classificationCode(const QString& key = {});
bool town(const QString& key = {});
} // namespace pickers
