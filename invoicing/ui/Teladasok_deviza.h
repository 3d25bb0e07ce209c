#pragma once
#include "invoicing/ui/Teladasok.h"

// Register of the foreign-currency invoices: the invoice register on the foreign-currency
// tables, with its own numbering, "/DEV" and the currency columns.
class Teladasok_deviza : public Teladasok {
    Q_OBJECT
public:
    explicit Teladasok_deviza(QWidget* parent = nullptr) : Teladasok(InvoiceKind::foreign(), parent) {}
};
