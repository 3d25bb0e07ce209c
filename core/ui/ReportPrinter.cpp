/*
 * Sends a prepared report straight to a printer, with no dialog. print() chooses the printer from
 * the saved index, falling back after a notice. printOn() then fixes the page setup to the
 * report's layout, one copy and all pages, and paints.
 */
#include "core/ui/ReportPrinter.h"
#include "core/settings/Settings.h"
#include "core/platform/Dialogs.h"
#include <QPrinter>
#include <QPrinterInfo>

bool ReportPrinter::print(const report::PreparedReport& report, const QString& documentName)
{
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) {
        platform::dialogs().warning(QStringLiteral("Nincs telepített nyomtató, a nyomtatás nem lehetséges."));
        return false;
    }
    QPrinterInfo chosen;
    const int index = settings().nyomtato_index;
    if (index >= 0 && index < printers.size()) {
        chosen = printers.at(index);
    } else {
        platform::dialogs().warning(
            QStringLiteral("A kiválasztott nyomtató nem érhető el, az alapértelmezett nyomtatóra nyomtatok."));
        // Falls back to the system's default printer, or to the first installed one when the
        // system names no default.
        chosen = QPrinterInfo::defaultPrinter().isNull() ? printers.first() : QPrinterInfo::defaultPrinter();
    }
    QPrinter printer(chosen, QPrinter::HighResolution);
    return printOn(printer, report, documentName);
}

bool ReportPrinter::printOn(QPrinter& printer, const report::PreparedReport& report, const QString& documentName)
{
    // Full-page mode puts the painter's origin at the paper's corner rather than the printable
    // area's.
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDocName(documentName);
    // Any false result from paint is reported as an unreachable printer, and the caller gets
    // false.
    if (!report.paint(&printer)) {
        platform::dialogs().error(QStringLiteral("A nyomtatás nem sikerült: a nyomtató nem érhető el."));
        return false;
    }
    return true;
}
