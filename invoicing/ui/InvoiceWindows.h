#pragma once

class QWidget;

// Entry points of the invoice windows for the main window.
void openForintInvoices(QWidget* parent);  // Teladasok, modal, freed on close
void openForeignInvoices(QWidget* parent); // Teladasok_deviza, the same way
