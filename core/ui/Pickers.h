#pragma once
#include "core/db/Record.h"
#include <QString>
#include <optional>

class QWidget;

// The long-lived registers used as pickers. Each shows its register modally with the
// search text preset to `key` (a null key keeps the register's search text) and gives the
// row the user chose, or nothing. The register's dataset stays on the chosen row. A cancel
// empties the register's search text; a choice leaves the search text empty for the next use.
namespace pickers {
std::optional<db::Record> product(const QString& key = {});
std::optional<db::Record> customer(const QString& key = {});
std::optional<db::Record> classificationCode(const QString& key = {});
std::optional<db::Record> town(const QString& key = {});

// The same, with the register's exit button captioned `exitCaption` and its "Mégse"
// shown while it is open; afterwards the exit button reads `captionAfter` and "Mégse"
// is hidden again (the item dialogs and the stock card).
std::optional<db::Record> product(const QString& key, const QString& exitCaption, const QString& captionAfter);
std::optional<db::Record> customer(const QString& key, const QString& exitCaption, const QString& captionAfter);
} // namespace pickers
