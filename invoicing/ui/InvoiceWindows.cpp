#include "invoicing/ui/InvoiceWindows.h"
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include "invoicing/ui/Teladasok.h"
#include <memory>

void openForintInvoices(QWidget* parent)
{
    std::unique_ptr<Teladasok> w;
    try {
        w = std::make_unique<Teladasok>(parent);
    } catch (const db::DbError& e) {
        // The half-built window has gone; nothing may reach it through the global.
        eladasok = nullptr;
        platform::dialogs().error(QStringLiteral("A belföldi számlák nem nyithatók meg.\r%1").arg(e.message()));
        return;
    }
    w->exec();
}
