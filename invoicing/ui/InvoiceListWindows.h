#pragma once
#include "invoicing/InvoiceLists.h"
#include "invoicing/TurnoverReports.h"

class QWidget;

// The menu's lists and turnover reports: the period dialog first; after "OK" the list or
// report is built for the period it holds and opened in a preview (print, PDF). "Mégse"
// builds nothing.
namespace listwindows {

void openInvoiceList(QWidget* owner, invoicelists::Kind kind);
void openTurnover(QWidget* owner, turnover::Kind kind);
// The menu item that only sets the period and the filter for the next lists.
void setPeriod(QWidget* owner);

} // namespace listwindows
