#include "invoicing/ui/InvoiceWindows.h"
#include "invoicing/ui/Teladasok.h"
#include <memory>

void openForintInvoices(QWidget* parent)
{
    auto w = std::make_unique<Teladasok>(parent);
    w->exec();
}
