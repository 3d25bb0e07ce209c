#include "core/report/PreparedReport.h"
#include <QFont>
#include <QFontMetricsF>
#include <QVarLengthArray>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <tuple>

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
        if (item.figureFrom >= 0) {
            figure(o, item, inner);
            return;
        }
        int flags = o.alignment | (o.wrap ? Qt::TextWordWrap : 0);
        if (o.shrink)
            shrinkToFit(o.fontSize, o.wrap, inner, flags, item.text);
        painter_.drawText(inner, flags, item.text);
    }

    // Makes the font smaller, half a point at a time, until the text fits its box: first
    // wrapped at its words (where the object wraps), then, for a word longer than a line,
    // wrapped anywhere. Below the smallest size it prints at that size.
    void shrinkToFit(double size0, bool wrap, const QRectF& box, int& flags, const QString& text)
    {
        const auto fits = [&](int f) {
            const QRectF need = painter_.boundingRect(box, f, text);
            return need.width() <= box.width() + kSlack && need.height() <= box.height() + kSlack;
        };
        if (fits(flags))
            return;
        QFont f = painter_.font();
        lastFamily_ = nullptr; // the font no longer is the object's
        const QList<int> tries = wrap ? QList<int>{flags, (flags & ~Qt::TextWordWrap) | Qt::TextWrapAnywhere} : QList<int>{flags};
        for (const int tryFlags : tries) {
            for (double size = size0 - 0.5; size >= kSmallest - 1e-9; size -= 0.5) {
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

    // The object's font in another size.
    static QFont sized(const ReportObject& o, double size)
    {
        QFont f(o.fontFamily);
        f.setPointSizeF(size);
        f.setBold(o.bold);
        f.setItalic(o.italic);
        return f;
    }

    // From `from` down to `floor`, half a point apart; the floor itself comes last. None
    // where `from` lies below the floor.
    static QVarLengthArray<double, 24> sizesDown(double from, double floor)
    {
        QVarLengthArray<double, 24> out;
        if (from < floor - 1e-9)
            return out;
        for (double size = from; size > floor + 1e-9; size -= 0.5)
            out.append(size);
        out.append(floor);
        return out;
    }

    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, painter_.device()); }

    // A text on one line that fits the box: its width and the line's height.
    bool fitsLine(const QFont& f, const QString& text, const QRectF& box) const
    {
        const QFontMetricsF m = metrics(f);
        return m.horizontalAdvance(text) <= box.width() + kSlack && m.height() <= box.height() + kSlack;
    }

    // The height a text takes wrapped within the box's width in the font, with the wrap
    // that keeps it within that width (at its words, else anywhere); negative where it cannot.
    double wrappedHeight(const QFont& f, const QString& text, double width, int& wrapFlag) const
    {
        if (text.isEmpty())
            return 0;
        const QFontMetricsF m = metrics(f);
        for (const int wrap : {int(Qt::TextWordWrap), int(Qt::TextWrapAnywhere)}) {
            const QRectF need = m.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignLeft | Qt::AlignTop | wrap, text);
            if (need.width() <= width + kSlack) {
                wrapFlag = wrap;
                return need.height();
            }
        }
        return -1;
    }

    // A text that holds a figure: the figure prints whole, with its sign, on one line, or
    // "###" stands in its place; it never loses a digit to its box. A text beside the figure
    // (a quantity's unit) gives way first: it shrinks, or goes onto lines of its own below
    // the figure, wrapped, down to a tiny size, so that it still prints whole; the figure then
    // shrinks too, down to two thirds of the object's size. A figure alone shrinks down to
    // the smallest size of any text.
    void figure(const ReportObject& o, const PreparedReport::Item& item, const QRectF& box)
    {
        const QString& whole = item.text;
        const QString before = whole.left(item.figureFrom);
        const QString number = whole.mid(item.figureFrom, item.figureTo - item.figureFrom);
        const QString after = whole.mid(item.figureTo);
        const int align = o.alignment & Qt::AlignHorizontal_Mask;
        lastFamily_ = nullptr; // the fonts below are not the object's
        const QFont full = sized(o, o.fontSize);
        if (fitsLine(full, whole, box)) {
            painter_.setFont(full);
            painter_.drawText(box, o.alignment, whole);
            return;
        }
        const QString beside = QString(before + after).trimmed();
        if (beside.isEmpty()) {
            for (const double size : sizesDown(o.fontSize - 0.5, std::min(kSmallest, o.fontSize))) {
                const QFont f = sized(o, size);
                if (fitsLine(f, whole, box)) {
                    painter_.setFont(f);
                    painter_.drawText(box, o.alignment, whole);
                    return;
                }
            }
            notANumber(o, box, before, after);
            return;
        }
        const QString above = before.trimmed();
        const QString below = after.trimmed();
        const double figureFloor = o.fontSize * 2 / 3;
        // First with the text at a readable size, then smaller still.
        const double passes[][2] = {{o.fontSize, kSmallest}, {kSmallest - 0.5, kTiny}};
        for (const auto& pass : passes) {
            for (const double figureSize : sizesDown(o.fontSize, figureFloor)) {
                const QFont ff = sized(o, figureSize);
                const QFontMetricsF fm = metrics(ff);
                const double numberWidth = fm.horizontalAdvance(number);
                if (numberWidth > box.width() + kSlack || fm.height() > box.height() + kSlack)
                    continue;
                for (const double textSize : sizesDown(std::min(figureSize, pass[0]), pass[1])) {
                    const QFont tf = sized(o, textSize);
                    const QFontMetricsF tm = metrics(tf);
                    // On one line, the text smaller than the figure.
                    const double lineWidth = tm.horizontalAdvance(before) + numberWidth + tm.horizontalAdvance(after);
                    if (lineWidth <= box.width() + kSlack) {
                        double x = box.left();
                        if (align & Qt::AlignRight)
                            x = box.right() - lineWidth;
                        else if (align & Qt::AlignHCenter)
                            x = box.center().x() - lineWidth / 2;
                        const double baseline = top(o, box, fm.height()) + fm.ascent();
                        for (const auto& [run, font, width] : {std::tuple{before, tf, tm.horizontalAdvance(before)},
                                                               std::tuple{number, ff, numberWidth},
                                                               std::tuple{after, tf, tm.horizontalAdvance(after)}}) {
                            painter_.setFont(font);
                            painter_.drawText(QPointF(x, baseline), run);
                            x += width;
                        }
                        return;
                    }
                    // The text on lines of its own above and below the figure's.
                    int aboveWrap = 0;
                    int belowWrap = 0;
                    const double aboveHeight = wrappedHeight(tf, above, box.width(), aboveWrap);
                    const double belowHeight = wrappedHeight(tf, below, box.width(), belowWrap);
                    if (aboveHeight < 0 || belowHeight < 0 || aboveHeight + fm.height() + belowHeight > box.height() + kSlack)
                        continue;
                    double y = top(o, box, aboveHeight + fm.height() + belowHeight);
                    painter_.setFont(tf);
                    if (!above.isEmpty())
                        painter_.drawText(
                            QRectF(box.left(), y, box.width(), aboveHeight), align | Qt::AlignTop | aboveWrap, above);
                    y += aboveHeight;
                    painter_.setFont(ff);
                    painter_.drawText(QRectF(box.left(), y, box.width(), fm.height()), align | Qt::AlignTop, number);
                    y += fm.height();
                    painter_.setFont(tf);
                    if (!below.isEmpty())
                        painter_.drawText(
                            QRectF(box.left(), y, box.width(), belowHeight), align | Qt::AlignTop | belowWrap, below);
                    return;
                }
            }
        }
        notANumber(o, box, before, after);
    }

    // Where a block of this height starts in the box, by the object's vertical alignment.
    static double top(const ReportObject& o, const QRectF& box, double height)
    {
        if (o.alignment & Qt::AlignTop)
            return box.top();
        if (o.alignment & Qt::AlignBottom)
            return box.bottom() - height;
        return box.center().y() - height / 2;
    }

    // A figure too wide for its box even at its smallest: marks in its place that no one
    // takes for a number, with the text beside it as any text that shrinks.
    void notANumber(const ReportObject& o, const QRectF& box, const QString& before, const QString& after)
    {
        const QString text = before + QStringLiteral("###") + after;
        painter_.setFont(sized(o, o.fontSize));
        int flags = o.alignment | Qt::TextWordWrap;
        shrinkToFit(o.fontSize, true, box, flags, text);
        painter_.drawText(box, flags, text);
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

    static constexpr double kSmallest = 5; // points: the smallest size a text shrinks to
    static constexpr double kTiny = 3;     // points: a figure's unit, rather than lose it
    static constexpr double kSlack = 0.5;  // device pixels a measured text may exceed its box by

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
