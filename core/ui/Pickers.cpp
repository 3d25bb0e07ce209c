#include "core/ui/Pickers.h"
#include "core/platform/Dialogs.h"

// Until the registers exist every pick is a cancel.
namespace pickers {
static bool notYet()
{
    platform::dialogs().message(QStringLiteral("Ez a törzsadat-ablak még nem érhető el."));
    return false;
}
bool product(const QString&) { return notYet(); }
bool customer(const QString&) { return notYet(); }
bool classificationCode(const QString&) { return notYet(); }
bool town(const QString&) { return notYet(); }
} // namespace pickers
