/*
 * Parses typed field texts as numbers through the database layer and words the message that names
 * a field holding a non-number.
 */
#include "core/registers/FieldText.h"
#include "core/db/Record.h"

namespace fieldtext {

std::optional<QVariant> number(const QString& text) { return db::numberFromText(text); }

QString notANumberMessage(const QString& label, const QString& text)
{
    return QStringLiteral("%1: „%2” nem szám.").arg(label.trimmed(), text.trimmed());
}

} // namespace fieldtext
