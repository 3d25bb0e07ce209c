#include "core/report/PreparedReport.h"
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace report {

char16_t* TextStore::room(qsizetype size)
{
    if (size > left_) {
        constexpr qsizetype kBlock = 32 * 1024;
        const qsizetype blockSize = std::max(kBlock, size);
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(blockSize)));
        next_ = blocks_.back().get();
        left_ = blockSize;
    }
    return next_;
}

QString TextStore::text(qsizetype used)
{
    QString out = QString::fromRawData(reinterpret_cast<const QChar*>(next_), used);
    next_ += used;
    left_ -= used;
    return out;
}

QPageLayout PreparedReport::pageLayout() const
{
    return QPageLayout(layout.pageSize, layout.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PreparedReport::paint(QPagedPaintDevice* device) const
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    for (int i = 0; i < pageCount(); ++i) {
        if (i > 0)
            device->newPage();
        paintPage(painter, i);
    }
    return painter.end();
}

namespace {

// Paints the objects of one page, millimetres to device pixels; the font and the pen are set
// only when they change from one object to the next.
class PagePainter {
public:
    explicit PagePainter(QPainter& painter)
        : painter_(painter), sx_(painter.device()->logicalDpiX() / 25.4), sy_(painter.device()->logicalDpiY() / 25.4)
    {
    }

    void paint(const ReportObject& o, const PreparedReport::Item& item)
    {
        switch (o.type) {
        case ReportObject::Type::Text:
            text(o, item);
            break;
        case ReportObject::Type::Line:
            usePen(o.penWidth);
            painter_.drawLine(QPointF((item.origin.x() + o.rect.left()) * sx_, (item.origin.y() + o.rect.top()) * sy_),
                              QPointF((item.origin.x() + o.rect.right()) * sx_, (item.origin.y() + o.rect.bottom()) * sy_));
            break;
        case ReportObject::Type::Frame:
            usePen(o.penWidth);
            painter_.setBrush(Qt::NoBrush);
            painter_.drawRect(toDevice(o.rect, item.origin));
            break;
        case ReportObject::Type::Picture:
            picture(o, item);
            break;
        }
    }

private:
    QRectF toDevice(const QRectF& mm, const QPointF& origin) const
    {
        return QRectF((origin.x() + mm.x()) * sx_, (origin.y() + mm.y()) * sy_, mm.width() * sx_, mm.height() * sy_);
    }

    void usePen(double widthMm)
    {
        if (widthMm != lastPen_) {
            QPen pen(Qt::black);
            pen.setWidthF(qMax(widthMm * sx_, 0.5));
            painter_.setPen(pen);
            lastPen_ = widthMm;
        }
    }

    void useFont(const ReportObject& o)
    {
        if (lastFamily_ && *lastFamily_ == o.fontFamily && lastSize_ == o.fontSize && lastBold_ == o.bold
            && lastItalic_ == o.italic)
            return;
        QFont f(o.fontFamily);
        f.setPointSizeF(o.fontSize);
        f.setBold(o.bold);
        f.setItalic(o.italic);
        painter_.setFont(f);
        lastFamily_ = &o.fontFamily;
        lastSize_ = o.fontSize;
        lastBold_ = o.bold;
        lastItalic_ = o.italic;
    }

    // A text with its fill and the sides of its frame.
    void text(const ReportObject& o, const PreparedReport::Item& item)
    {
        const QRectF r = toDevice(o.rect, item.origin);
        if (o.fill.isValid())
            painter_.fillRect(r, o.fill);
        if (o.frameSides) {
            usePen(o.penWidth);
            if (o.frameSides & ReportObject::Top)
                painter_.drawLine(r.topLeft(), r.topRight());
            if (o.frameSides & ReportObject::Bottom)
                painter_.drawLine(r.bottomLeft(), r.bottomRight());
            if (o.frameSides & ReportObject::Left)
                painter_.drawLine(r.topLeft(), r.bottomLeft());
            if (o.frameSides & ReportObject::Right)
                painter_.drawLine(r.topRight(), r.bottomRight());
        }
        if (item.text.isEmpty())
            return;
        useFont(o);
        usePen(o.penWidth);
        // A little inner space so framed texts do not touch their frame.
        const double pad = 0.6 * sx_;
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        int flags = o.alignment | (o.wrap ? Qt::TextWordWrap : 0);
        if (o.shrink)
            shrinkToFit(o, inner, flags, item.text);
        painter_.drawText(inner, flags, item.text);
    }

    // Makes the font smaller, half a point at a time, until the text fits its box: first
    // wrapped at its words (where the object wraps), then, for a word longer than a line,
    // wrapped anywhere. Below the smallest size it prints at that size.
    void shrinkToFit(const ReportObject& o, const QRectF& box, int& flags, const QString& text)
    {
        constexpr double kSmallest = 5;
        const auto fits = [&](int f) {
            const QRectF need = painter_.boundingRect(box, f, text);
            return need.width() <= box.width() + 0.5 && need.height() <= box.height() + 0.5;
        };
        if (fits(flags))
            return;
        QFont f = painter_.font();
        lastFamily_ = nullptr; // the font no longer is the object's
        const QList<int> tries =
            o.wrap ? QList<int>{flags, (flags & ~Qt::TextWordWrap) | Qt::TextWrapAnywhere} : QList<int>{flags};
        for (const int tryFlags : tries) {
            for (double size = o.fontSize - 0.5; size >= kSmallest - 1e-9; size -= 0.5) {
                f.setPointSizeF(size);
                painter_.setFont(f);
                if (fits(tryFlags)) {
                    flags = tryFlags;
                    return;
                }
            }
        }
        flags = tries.last();
    }

    void picture(const ReportObject& o, const PreparedReport::Item& item)
    {
        if (o.image.isNull())
            return;
        QRectF r = toDevice(o.rect, item.origin);
        if (o.keepAspect) {
            const QSizeF s = QSizeF(o.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            r.setSize(s);
        }
        painter_.drawImage(r, o.image);
    }

    QPainter& painter_;
    const double sx_, sy_;
    const QString* lastFamily_ = nullptr;
    double lastSize_ = -1;
    bool lastBold_ = false;
    bool lastItalic_ = false;
    double lastPen_ = -1;
};

} // namespace

void PreparedReport::paintPage(QPainter& painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    PagePainter objects(painter);
    for (const Item& item : pages[size_t(page)].items)
        objects.paint(layout.bands[size_t(item.band)].objects[size_t(item.object)], item);
    painter.restore();
}

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList out;
    if (page >= 0 && page < pageCount())
        for (const Item& item : pages[size_t(page)].items)
            if (!item.text.isEmpty())
                out << QString(item.text.constData(), item.text.size()); // a copy that outlives the report
    return out;
}

bool renderToPdf(const PreparedReport& report, const QString& fileName)
{
    QPdfWriter writer(fileName);
    if (!writer.pageLayout().isValid())
        return false;
    writer.setResolution(300);
    writer.setPageLayout(report.pageLayout());
    writer.setCreator(QStringLiteral("Varnolt"));
    return report.paint(&writer);
}

} // namespace report
