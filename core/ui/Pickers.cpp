#include "core/ui/Pickers.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/RegisterWindows.h"

namespace pickers {

namespace {
bool pickFrom(RegisterWindow* w, const QString& key)
{
    if (!w)
        return false;
    const bool chosen = w->pick(key);
    if (chosen)
        w->search().setBetuk(QString());
    return chosen;
}

bool pickWithButtons(RegisterWindow* w, const QString& key, const QString& exitCaption, const QString& captionAfter)
{
    if (!w)
        return false;
    w->setPickerButtons(exitCaption, true);
    const bool chosen = pickFrom(w, key);
    w->setPickerButtons(captionAfter, false);
    return chosen;
}
} // namespace

bool product(const QString& key) { return pickFrom(registers::productsWindow(), key); }
bool customer(const QString& key) { return pickFrom(registers::customersWindow(), key); }
bool classificationCode(const QString& key) { return pickFrom(registers::codesWindow(), key); }
bool town(const QString& key) { return pickFrom(registers::townsWindow(), key); }

bool product(const QString& key, const QString& exitCaption, const QString& captionAfter)
{
    return pickWithButtons(registers::productsWindow(), key, exitCaption, captionAfter);
}

bool customer(const QString& key, const QString& exitCaption, const QString& captionAfter)
{
    return pickWithButtons(registers::customersWindow(), key, exitCaption, captionAfter);
}

} // namespace pickers
