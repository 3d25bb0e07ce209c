#pragma once

// What the invoice being edited is doing, shared by the register, the item dialog's rules,
// the storno and the issue-date check. A storno counts as new wherever the date rules
// speak of a new invoice.
enum class InvoiceEditMode {
    Idle,      // no edit begun
    New,       // a new invoice or a copy
    NewStorno, // a new storno invoice
    Modify,    // an invoice (or a storno's date) changed
    Cancelled, // the item dialog was left without saving: the edit is dropped
};

// New and storno invoices alike.
inline bool isNewInvoice(InvoiceEditMode m) { return m == InvoiceEditMode::New || m == InvoiceEditMode::NewStorno; }
