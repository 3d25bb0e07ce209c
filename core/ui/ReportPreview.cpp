#include "core/ui/ReportPreview.h"
#include "core/settings/Settings.h"
#include <QPrinter>
#include <QPrinterInfo>

ReportPreview::ReportPreview(std::shared_ptr<const report::PreparedReport> report, const QString& title,
                             QWidget* parent)
    : QPrintPreviewDialog(parent), report_(std::move(report))
{
    setWindowTitle(title);
    setWindowModality(Qt::NonModal);
    QPrinter* p = printer();
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    const int index = settings().nyomtato_index;
    if (index >= 0 && index < printers.size())
        p->setPrinterName(printers.at(index).printerName());
    p->setFullPage(true);
    p->setPageLayout(report_->pageLayout());
    p->setDocName(title);
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        target->setFullPage(true);
        report_->paint(target);
    });
    resize(900, 1000);
}

ReportPreview* ReportPreview::open(QWidget* parent, std::shared_ptr<const report::PreparedReport> report,
                                   const QString& title)
{
    auto* preview = new ReportPreview(std::move(report), title, parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}
