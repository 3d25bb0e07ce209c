#include "core/ui/RegisterWindows.h"
#include "core/platform/Dialogs.h"

namespace registers {
static void notYet()
{
    platform::dialogs().message(QStringLiteral("Ez a törzsadat-ablak még nem érhető el."));
}
void createLongLived(QWidget*) {}
void destroyLongLived() {}
void showProducts() { notYet(); }
void showCustomers() { notYet(); }
void showTowns() { notYet(); }
void showCodes() { notYet(); }
void showNamedDays() { notYet(); }
} // namespace registers
