#pragma once
#include "core/report/Layout.h"
#include <QPageLayout>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace report {

// Texts written once and kept for the life of a report, many to a block: the texts of a
// list of a hundred thousand rows cost a few allocations instead of one each. The texts it
// gives are views into its blocks, valid while it lives.
class TextStore {
public:
    // Room for size characters; text() then makes the first `used` of them a text.
    char16_t* room(qsizetype size);
    QString text(qsizetype used);

private:
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* next_ = nullptr;
    qsizetype left_ = 0;
};

// A report filled with its rows and broken into pages, ready to paint as often as
// needed (the preview repaints on every zoom). It holds its own copy of the layout. Its
// item texts may live in its text store, so it is not copied (pageTexts() gives texts
// of their own).
class PreparedReport {
public:
    PreparedReport() = default;
    PreparedReport(const PreparedReport&) = delete;
    PreparedReport& operator=(const PreparedReport&) = delete;

    struct Item {
        int band = 0;   // index into layout.bands
        int object = 0; // index into that band's objects
        QPointF origin; // band's top-left corner on the page, millimetres
        QString text;   // resolved text of a text object
        // The figure within the text (an amount, a quantity, a sum), which prints whole or
        // not at all; from < 0: the text holds none.
        qint32 figureFrom = -1;
        qint32 figureTo = -1;
    };
    struct Page {
        std::vector<Item> items;
    };

    Layout layout;
    std::vector<Page> pages;
    TextStore texts;

    int pageCount() const { return int(pages.size()); }
    // Paper size and orientation with zero margins: the layout places everything itself.
    QPageLayout pageLayout() const;
    // Paints every page onto a paged device whose page layout is already set (its origin
    // at the paper's corner). False when the device cannot be painted on.
    bool paint(QPagedPaintDevice* device) const;
    // Paints one page with a painter already begun on a device.
    void paintPage(QPainter& painter, int page) const;
    // Texts of one page in printing order (for checks and diagnostics).
    QStringList pageTexts(int page) const;
};

// Writes the report as a PDF file. False when the file cannot be written.
bool renderToPdf(const PreparedReport& report, const QString& fileName);

} // namespace report
