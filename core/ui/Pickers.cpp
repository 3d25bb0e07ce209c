/*
 * Sends each picker to its register window. pickFrom shows the register modally and, on a choice,
 * returns the dataset's current record. pickWithButtons wraps pickFrom, setting the exit caption
 * and showing the cancel button before the pick and restoring them once it returns.
 */
#include "core/ui/Pickers.h"
#include "core/db/Dataset.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/RegisterWindows.h"

namespace pickers {

namespace {
std::optional<db::Record> pickFrom(RegisterWindow* w, const QString& key)
{
    // A missing window, a cancel or an empty register gives nothing.
    if (!w || !w->pick(key))
        return std::nullopt;
    // The search text is emptied only after a choice, so the next use starts without it.
    w->search().setBetuk(QString());
    return w->dataset()->currentRecord();
}

std::optional<db::Record> pickWithButtons(RegisterWindow* w, const QString& key, const QString& exitCaption,
                                          const QString& captionAfter)
{
    if (!w)
        return std::nullopt;
    w->setPickerButtons(exitCaption, true);
    std::optional<db::Record> chosen = pickFrom(w, key);
    // This runs whether or not a row was chosen.
    w->setPickerButtons(captionAfter, false);
    return chosen;
}
} // namespace

std::optional<db::Record> product(const QString& key) { return pickFrom(registers::productsWindow(), key); }
std::optional<db::Record> customer(const QString& key) { return pickFrom(registers::customersWindow(), key); }
std::optional<db::Record> classificationCode(const QString& key) { return pickFrom(registers::codesWindow(), key); }
std::optional<db::Record> town(const QString& key) { return pickFrom(registers::townsWindow(), key); }

std::optional<db::Record> product(const QString& key, const QString& exitCaption, const QString& captionAfter)
{
    return pickWithButtons(registers::productsWindow(), key, exitCaption, captionAfter);
}

std::optional<db::Record> customer(const QString& key, const QString& exitCaption, const QString& captionAfter)
{
    return pickWithButtons(registers::customersWindow(), key, exitCaption, captionAfter);
}

} // namespace pickers
