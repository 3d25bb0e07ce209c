#pragma once
#include "core/report/PreparedReport.h"
#include <QDialog>
#include <memory>

class QLabel;
class QScrollArea;
class QToolBar;

// The report preview: a window of its own (not modal) with print, PDF, zoom and close.
// Only the pages in sight are painted, so a list of thousands of pages opens at once.
// Printing from here is the user's own reprint; the program counts nothing.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(std::shared_ptr<const report::PreparedReport> report, const QString& title, QWidget* parent = nullptr);
    ~ReportPreview() override;
    // Shows a preview that frees itself when closed.
    static ReportPreview* open(QWidget* parent, std::shared_ptr<const report::PreparedReport> report, const QString& title);

    const report::PreparedReport& report() const { return *report_; }
    int pageCount() const { return report_->pageCount(); }
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // The page at the top of the view, from 0.
    int currentPage() const;

    // "Nyomtatás": the printer dialog on the chosen printer, then the pages.
    void printClick();
    // "Mentés PDF-be": asks for a file name, then savePdf().
    void savePdfClick();
    // Writes the report into a PDF file; a file that cannot be written is said so.
    bool savePdf(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class PageView;
    // The whole window, its frame too, within the screen's free area.
    void keepOnScreen();
    void fitWidth();
    void updatePageLabel();

    std::shared_ptr<const report::PreparedReport> report_;
    double zoom_ = 1.0;
    QToolBar* bar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    bool fitted_ = false;
};
