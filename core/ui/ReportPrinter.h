#pragma once
#include "core/report/PreparedReport.h"

class QPrinter;

// Prints a prepared report without a printer dialog: all pages, one copy.
class ReportPrinter {
public:
    // On the printer chosen in the main window (settings().nyomtato_index). With no printer
    // installed it says so and prints nothing; an index that no longer exists falls back to
    // the default printer after a notice. True when the pages went to a printer.
    static bool print(const report::PreparedReport& report, const QString& documentName);
    // On a printer already set up (also a PDF printer).
    static bool printOn(QPrinter& printer, const report::PreparedReport& report, const QString& documentName);
};
