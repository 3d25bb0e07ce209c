#include "core/ui/ReportPreview.h"
#include "core/settings/Settings.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolBar>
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
    // Saving as PDF needs no printer: a button of its own on the preview's toolbar.
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* pdf = bar->addAction(QStringLiteral("Mentés PDF-be"));
        pdf->setObjectName(QStringLiteral("mentes_pdf"));
        pdf->setToolTip(QStringLiteral("A lista mentése PDF-fájlba"));
        connect(pdf, &QAction::triggered, this, &ReportPreview::savePdfClick);
    }
    resize(900, 1000);
}

void ReportPreview::savePdfClick()
{
    QString name = report_->layout.fileName;
    name = QFileInfo(name).completeBaseName();
    if (name.isEmpty() || name.startsWith(u':'))
        name = QStringLiteral("lista");
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Mentés PDF-be"),
                                                      platform::workPath(objectName().isEmpty() ? name : objectName())
                                                          + QStringLiteral(".pdf"),
                                                      QStringLiteral("PDF-fájl (*.pdf)"));
    if (!file.isEmpty())
        savePdf(file);
}

bool ReportPreview::savePdf(const QString& fileName)
{
    if (report::renderToPdf(*report_, fileName))
        return true;
    platform::dialogs().error(QStringLiteral("A PDF-fájl nem írható: %1").arg(fileName));
    return false;
}

ReportPreview* ReportPreview::open(QWidget* parent, std::shared_ptr<const report::PreparedReport> report,
                                   const QString& title)
{
    auto* preview = new ReportPreview(std::move(report), title, parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}
