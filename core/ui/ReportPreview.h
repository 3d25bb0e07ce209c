#pragma once
#include "core/report/PreparedReport.h"
#include <QPrintPreviewDialog>
#include <memory>

// The report preview: a window of its own (not modal) with close, print and zoom.
// Printing from here is the user's own reprint; the program counts nothing.
class ReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    ReportPreview(std::shared_ptr<const report::PreparedReport> report, const QString& title,
                  QWidget* parent = nullptr);
    // Shows a preview that frees itself when closed.
    static ReportPreview* open(QWidget* parent, std::shared_ptr<const report::PreparedReport> report,
                               const QString& title);

    const report::PreparedReport& report() const { return *report_; }

    // "Mentés PDF-be": asks for a file name, then savePdf().
    void savePdfClick();
    // Writes the report into a PDF file; a file that cannot be written is said so.
    bool savePdf(const QString& fileName);

private:
    std::shared_ptr<const report::PreparedReport> report_;
};
