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
    const QString out = QString::fromRawData(reinterpret_cast<const QChar*>(next_), used);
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

void PreparedReport::paintPage(QPainter& painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    const QPaintDevice* device = painter.device();
    const double sx = device->logicalDpiX() / 25.4;
    const double sy = device->logicalDpiY() / 25.4;
    const auto toDevice = [&](const QRectF& mm, const QPointF& origin) {
        return QRectF((origin.x() + mm.x()) * sx, (origin.y() + mm.y()) * sy, mm.width() * sx, mm.height() * sy);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QString* lastFamily = nullptr;
    double lastSize = -1;
    bool lastBold = false;
    bool lastItalic = false;
    double lastPen = -1;
    const auto usePen = [&](double widthMm) {
        if (widthMm != lastPen) {
            QPen pen(Qt::black);
            pen.setWidthF(qMax(widthMm * sx, 0.5));
            painter.setPen(pen);
            lastPen = widthMm;
        }
    };
    for (const Item& item : pages[size_t(page)].items) {
        const ReportObject& o = layout.bands[size_t(item.band)].objects[size_t(item.object)];
        switch (o.type) {
        case ReportObject::Type::Text: {
            const QRectF r = toDevice(o.rect, item.origin);
            if (o.fill.isValid())
                painter.fillRect(r, o.fill);
            if (o.frameSides) {
                usePen(o.penWidth);
                if (o.frameSides & ReportObject::Top)
                    painter.drawLine(r.topLeft(), r.topRight());
                if (o.frameSides & ReportObject::Bottom)
                    painter.drawLine(r.bottomLeft(), r.bottomRight());
                if (o.frameSides & ReportObject::Left)
                    painter.drawLine(r.topLeft(), r.bottomLeft());
                if (o.frameSides & ReportObject::Right)
                    painter.drawLine(r.topRight(), r.bottomRight());
            }
            if (item.text.isEmpty())
                break;
            if (!lastFamily || *lastFamily != o.fontFamily || lastSize != o.fontSize || lastBold != o.bold
                || lastItalic != o.italic) {
                QFont f(o.fontFamily);
                f.setPointSizeF(o.fontSize);
                f.setBold(o.bold);
                f.setItalic(o.italic);
                painter.setFont(f);
                lastFamily = &o.fontFamily;
                lastSize = o.fontSize;
                lastBold = o.bold;
                lastItalic = o.italic;
            }
            usePen(o.penWidth);
            // A little inner space so framed texts do not touch their frame.
            const double pad = 0.6 * sx;
            const QRectF inner = r.adjusted(pad, 0, -pad, 0);
            painter.drawText(inner, o.alignment | (o.wrap ? Qt::TextWordWrap : 0), item.text);
            break;
        }
        case ReportObject::Type::Line:
            usePen(o.penWidth);
            painter.drawLine(QPointF((item.origin.x() + o.rect.left()) * sx, (item.origin.y() + o.rect.top()) * sy),
                             QPointF((item.origin.x() + o.rect.right()) * sx, (item.origin.y() + o.rect.bottom()) * sy));
            break;
        case ReportObject::Type::Frame:
            usePen(o.penWidth);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toDevice(o.rect, item.origin));
            break;
        case ReportObject::Type::Picture: {
            if (o.image.isNull())
                break;
            QRectF r = toDevice(o.rect, item.origin);
            if (o.keepAspect) {
                const QSizeF s = QSizeF(o.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                r.setSize(s);
            }
            painter.drawImage(r, o.image);
            break;
        }
        }
    }
    painter.restore();
}

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList out;
    if (page >= 0 && page < pageCount())
        for (const Item& item : pages[size_t(page)].items)
            if (!item.text.isEmpty())
                out << QString(item.text.constData(), item.text.size());   // a copy that outlives the report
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
