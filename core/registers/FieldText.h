#pragma once
#include <QString>
#include <QVariant>
#include <optional>

// Numbers typed into the dialogs' edits.
namespace fieldtext {

// The number a text means, with a decimal point or comma; a null value for an empty text;
// empty when the text is not a number.
std::optional<QVariant> number(const QString& text);
// The message for a text that should be a number, naming the field by its label.
QString notANumberMessage(const QString& label, const QString& text);

} // namespace fieldtext
