#include "core/ui/RegisterLists.h"
#include "core/platform/Dialogs.h"

void raklistakodPrint(QWidget*, db::Dataset&)
{
    platform::dialogs().message(QStringLiteral("A lista nyomtatása még nem érhető el."));
}

void vtszlistaPrint(QWidget*, db::Dataset&)
{
    platform::dialogs().message(QStringLiteral("A lista nyomtatása még nem érhető el."));
}
