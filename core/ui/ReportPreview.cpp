/*
 * A non-modal preview lays the report's pages one below the other in a scroll area and paints only
 * the pages the view exposes; a toolbar offers printing, PDF saving, zoom and page-width fitting.
 * PageView owns the geometry: the page size in pixels comes from the layout's millimetres, the
 * logical DPI and the zoom. ReportPreview keeps the zoom, hands it to PageView, and after each
 * change scrolls back to the page that was on top, so the position and the page label stay on the
 * same page. The first show fits the window to the screen and the page width to the window.
 */
#include "core/ui/ReportPreview.h"
#include "core/ui/Commands.h"
#include "core/platform/Dialogs.h"
#include "core/platform/WorkDir.h"
#include "core/settings/Settings.h"
#include "core/ui/ReportPrinter.h"
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr int kGap = 12;         // pixels between pages and around them
const QSize kDecoration(16, 48); // room left for a window manager's title bar and borders
} // namespace

// The pages one below the other; paints only those the scroll area shows.
class ReportPreview::PageView : public QWidget {
public:
    PageView(const report::PreparedReport& report, QWidget* parent) : QWidget(parent), report_(report)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QSizeF pageSizePx() const
    {
        // Millimetres to pixels: a 210 mm wide page at 96 logical DPI and zoom 1 is 210 × 96 /
        // 25.4 ≈ 793.7 px.
        const QSizeF mm = report_.layout.pageSizeMm();
        return {mm.width() * logicalDpiX() / 25.4 * zoom_, mm.height() * logicalDpiY() / 25.4 * zoom_};
    }
    // The distance from one page's top to the next; page i starts at kGap + i × pageStep().
    double pageStep() const { return pageSizePx().height() + kGap; }

    void setZoom(double zoom)
    {
        zoom_ = zoom;
        const QSizeF page = pageSizePx();
        // The fixed size gives the scroll area the full range: page width plus a gap each side,
        // and one step per page plus the closing gap. For example, 10 pages of 1122.5 px give
        // int(1134.5 × 10) + 12 = 11357 px.
        setFixedSize(int(page.width()) + 2 * kGap, int(pageStep() * report_.pageCount()) + kGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), palette().color(QPalette::Dark));
        const QSizeF page = pageSizePx();
        const double step = pageStep();
        // Only pages meeting the exposed rectangle are painted. With a step of 1134.5, a rectangle
        // from y 2300 to 3400 gives first = int(2288 / 1134.5) = 2 and last = int(3400 / 1134.5) =
        // 2; last is clamped to the final page.
        const int first = qMax(0, int((event->rect().top() - kGap) / step));
        const int last = qMin(report_.pageCount() - 1, int(event->rect().bottom() / step));
        for (int i = first; i <= last; ++i) {
            const QRectF frame(kGap, kGap + i * step, page.width(), page.height());
            p.fillRect(frame, Qt::white);
            p.setPen(Qt::black);
            p.drawRect(frame);
            p.save();
            p.translate(frame.topLeft());
            // The page is painted at zoom 1 and scaled here, so paintPage works in the same
            // coordinates at every zoom.
            p.scale(zoom_, zoom_);
            report_.paintPage(p, i);
            p.restore();
        }
    }

private:
    // Refers to the report the preview holds through its shared_ptr.
    const report::PreparedReport& report_;
    double zoom_ = 1.0;
};

ReportPreview::ReportPreview(std::shared_ptr<const report::PreparedReport> report, const QString& title, QWidget* parent)
    : QDialog(parent), report_(std::move(report))
{
    setWindowTitle(title);
    setWindowModality(Qt::NonModal);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QToolBar(this);
    layout->addWidget(bar_);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter);
    view_ = new PageView(*report_, scroll_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_);

    const auto action = [this](const char* name, const QString& text, const QString& tip, auto slot) {
        QAction* a = bar_->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(tip);
        connectCommand(a, &QAction::triggered, this, slot);
        return a;
    };
    action("nyomtatas",
           QStringLiteral("Nyomtatás"),
           QStringLiteral("Nyomtatás a kiválasztott nyomtatóra"),
           &ReportPreview::printClick);
    // Saving as PDF needs no printer.
    action("mentes_pdf",
           QStringLiteral("Mentés PDF-be"),
           QStringLiteral("A lista mentése PDF-fájlba"),
           &ReportPreview::savePdfClick);
    bar_->addSeparator();
    // Each step multiplies or divides the zoom by 1.25; setZoom() clamps the result to 0.2–5.0.
    action("nagyitas", QStringLiteral("Nagyítás"), QStringLiteral("Nagyítás"), [this] { setZoom(zoom_ * 1.25); });
    action("kicsinyites", QStringLiteral("Kicsinyítés"), QStringLiteral("Kicsinyítés"), [this] { setZoom(zoom_ / 1.25); });
    action("oldalszelesseg",
           QStringLiteral("Oldalszélesség"),
           QStringLiteral("A lap szélessége az ablakéhoz"),
           &ReportPreview::fitWidth);
    bar_->addSeparator();
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("oldalszam"));
    pageLabel_->setContentsMargins(8, 0, 8, 0);
    bar_->addWidget(pageLabel_);
    bar_->addSeparator();
    action("bezaras", QStringLiteral("Bezárás"), QStringLiteral("Az előnézet bezárása"), &QDialog::close);
    // Scrolling changes which page is on top, so the label follows the scroll bar.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::updatePageLabel);

    // A tall page on a tall screen, but never more than the screen's free area holds
    // with the title bar and borders the window manager adds.
    const QRect room = screen()->availableGeometry();
    // With a free area of 1920×1040 the size stays 900×1000; with 1366×728 it becomes 900×680, as
    // 728 − 48 = 680.
    resize(QSize(900, 1000).boundedTo(room.size() - kDecoration));
    // Sizes the page view before the first show; the width fit waits for showEvent, when the
    // viewport has its real width.
    setZoom(1.0);
}

ReportPreview::~ReportPreview() = default;

ReportPreview* ReportPreview::open(QWidget* parent, std::shared_ptr<const report::PreparedReport> report, const QString& title)
{
    auto* preview = new ReportPreview(std::move(report), title, parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

void ReportPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first showing starts with the whole width of the page in sight.
    if (!fitted_) {
        fitted_ = true;
        keepOnScreen();
        fitWidth();
    }
}

void ReportPreview::keepOnScreen()
{
    const QRect room = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (room.contains(frame))
        return;
    // deco is what the window manager adds around the client area; taking it off the free area
    // gives the largest client size whose frame still fits.
    const QSize deco = frame.size() - size();
    resize(size().boundedTo(room.size() - deco));
    const QSize whole = size() + deco;
    // The frame's left edge is held between the free area's left and the last x at which the whole
    // frame fits. For a free area from 0 to 1919, a 1000 px frame at x 1200 moves to x 920.
    move(qBound(room.left(), frame.left(), room.right() + 1 - whole.width()),
         qBound(room.top(), frame.top(), room.bottom() + 1 - whole.height()));
}

void ReportPreview::fitWidth()
{
    // Dividing by the present zoom gives the page width at zoom 1, so the new zoom is the free
    // width over that.
    const double width = view_->pageSizePx().width() / zoom_;
    // The vertical scroll bar's width is held back, so the fitted page still fits beside that bar.
    // For example, a viewport of 876 with a 17 px bar leaves 876 − 17 − 24 = 835, and a 793.7 px
    // page gets a zoom of about 1.052.
    const int room = scroll_->viewport()->width() - scroll_->verticalScrollBar()->sizeHint().width() - 2 * kGap;
    if (width > 0 && room > 0)
        setZoom(room / width);
}

void ReportPreview::setZoom(double zoom)
{
    // The top page is read before the zoom changes, because currentPage() divides the scroll
    // position by the old page step.
    const int page = currentPage();
    zoom_ = qBound(0.2, zoom, 5.0);
    view_->setZoom(zoom_);
    scroll_->verticalScrollBar()->setValue(int(page * view_->pageStep()));
    updatePageLabel();
}

int ReportPreview::currentPage() const
{
    const double step = view_->pageStep();
    // A page counts as on top once the view is within a third of a step above its top. With a step
    // of 1134.5 and a scroll value of 800, (800 + 378.2) / 1134.5 ≈ 1.04, so the index is 1 and
    // the label shows page 2.
    return step <= 0 ? 0 : qBound(0, int((scroll_->verticalScrollBar()->value() + step / 3) / step), pageCount() - 1);
}

void ReportPreview::updatePageLabel()
{
    pageLabel_->setText(QStringLiteral("%1 / %2 oldal").arg(currentPage() + 1).arg(pageCount()));
}

void ReportPreview::printClick()
{
    QPrinter printer(QPrinter::HighResolution);
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    // A stored index that no longer names an installed printer is ignored, and the dialog keeps
    // its own choice.
    const int index = settings().nyomtato_index;
    if (index >= 0 && index < printers.size())
        printer.setPrinterName(printers.at(index).printerName());
    printer.setFullPage(true);
    // The report's layout is set before the dialog, so the dialog opens on the report's paper and
    // orientation.
    printer.setPageLayout(report_->pageLayout());
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        ReportPrinter::printOn(printer, *report_, windowTitle());
}

void ReportPreview::savePdfClick()
{
    // The window's title names the file; characters a file name cannot hold are left out.
    QString name = windowTitle();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Forbidden characters and control characters are dropped: a title "Számla: 2/A" becomes
    // "Számla 2A".
    name.removeIf([](QChar c) { return forbidden.contains(c) || c.unicode() < 32; });
    name = name.trimmed();
    // A title made only of dropped characters or spaces still yields a file name.
    if (name.isEmpty())
        name = QStringLiteral("lista");
    const QString file = QFileDialog::getSaveFileName(this,
                                                      QStringLiteral("Mentés PDF-be"),
                                                      platform::workPath(name + QStringLiteral(".pdf")),
                                                      QStringLiteral("PDF-fájl (*.pdf)"));
    if (!file.isEmpty())
        savePdf(file);
}

bool ReportPreview::savePdf(const QString& fileName)
{
    // Only a false result from renderToPdf is reported; success shows nothing.
    if (report::renderToPdf(*report_, fileName))
        return true;
    platform::dialogs().error(QStringLiteral("A PDF-fájl nem írható: %1").arg(fileName));
    return false;
}
