/*
 * Opens the forint and foreign-currency invoice registers as modal windows through one template. A
 * database error while building a window is shown as a message.
 */
#include "invoicing/ui/InvoiceWindows.h"
#include "core/db/DbError.h"
#include "core/platform/ShowErrors.h"
#include "invoicing/ui/Teladasok_deviza.h"
#include <memory>

namespace {
// The window lives in a unique_ptr, so it is deleted when exec returns. On a DbError the global
// pointer passed by reference is cleared before the message.
template <class Window>
void openRegister(QWidget* parent, Teladasok*& instance, const QString& failure)
{
    std::unique_ptr<Teladasok> w;
    try {
        w = std::make_unique<Window>(parent);
    } catch (const db::DbError& e) {
        // The half-built window has gone; nothing may reach it through the global.
        instance = nullptr;
        platform::showError(e, failure + QStringLiteral("\r%1"));
        return;
    }
    w->exec();
}
} // namespace

void openForintInvoices(QWidget* parent)
{
    openRegister<Teladasok>(parent, eladasok, QStringLiteral("A belföldi számlák nem nyithatók meg."));
}

void openForeignInvoices(QWidget* parent)
{
    openRegister<Teladasok_deviza>(parent, eladasok_deviza, QStringLiteral("A devizás számlák nem nyithatók meg."));
}
