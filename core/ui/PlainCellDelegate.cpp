#include "core/ui/PlainCellDelegate.h"
#include "core/models/FigureRole.h"
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTableView>
#include <QTextLayout>

// Whether the shortcut paints this cell exactly as the style would.
static bool paintedPlainly(const QStyleOptionViewItem& opt, const QStyle* style)
{
    return style->name() == QLatin1String("fusion") && opt.direction == Qt::LeftToRight && !(opt.state & QStyle::State_Editing)
        && !(opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration))
        && !opt.text.contains(QLatin1Char('\n')) && !opt.text.contains(QChar::LineSeparator);
}

void PlainCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The text laid out once, as the style lays it out: within the cell less its margins, on
    // one line; a text that does not fit is left to the style, which cuts it, unless it is a
    // figure, which shows "###" instead.
    const QRect textRect = textRectOf(opt, style);
    const bool plainly = paintedPlainly(opt, style);
    const Laid* laid = plainly ? laidOut(opt, textRect.width()) : nullptr;
    if (!(laid && laid->fits) && cutFigure(opt, index, textRect.width())) {
        opt.text = QStringLiteral("###");
        laid = plainly ? laidOut(opt, textRect.width()) : nullptr;
    }
    if (laid && laid->fits)
        paintPlainly(painter, opt, *laid, textRect);
    else
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    drawGridLines(painter, option);
}

QRect PlainCellDelegate::textRectOf(const QStyleOptionViewItem& opt, const QStyle* style)
{
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    return opt.rect.adjusted(margin, 0, -margin, 0);
}

bool PlainCellDelegate::cutFigure(const QStyleOptionViewItem& opt, const QModelIndex& index, int width) const
{
    return !opt.text.isEmpty() && index.data(db::FigureRole).toBool() && !laidOut(opt, width)->fits;
}

QString PlainCellDelegate::shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    return cutFigure(opt, index, textRectOf(opt, style).width()) ? QStringLiteral("###") : opt.text;
}

const PlainCellDelegate::Laid* PlainCellDelegate::laidOut(const QStyleOptionViewItem& opt, int width) const
{
    const Qt::Alignment alignment = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    const bool wrap = opt.features & QStyleOptionViewItem::WrapText;
    LayoutKey key{opt.text, opt.font, width, int(alignment) | (wrap ? 1 << 30 : 0)};
    if (Laid* laid = laid_.object(key))
        return laid;
    auto* laid = new Laid;
    QTextOption textOption;
    textOption.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(alignment);
    QTextLayout& layout = laid->layout;
    layout.setText(opt.text);
    layout.setFont(opt.font);
    layout.setTextOption(textOption);
    layout.setCacheEnabled(true); // the glyphs are kept for drawing, not shaped again
    if (!opt.text.isEmpty()) {
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        const bool oneLine = !layout.createLine().isValid();
        layout.endLayout();
        laid->fits = oneLine && line.naturalTextWidth() <= width;
    }
    laid->size = layout.boundingRect().size().toSize();
    laid_.insert(key, laid);
    return laid;
}

void PlainCellDelegate::paintPlainly(QPainter* painter, const QStyleOptionViewItem& opt, const Laid& laid,
                                     const QRect& textRect) const
{
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // A line centred with room above and below it cannot draw outside its cell: the painter's
    // state is kept and the cell clipped only for other lines (a line at the top of its cell
    // puts accents on the line above).
    const bool clip = !(opt.displayAlignment & Qt::AlignVCenter) || laid.size.height() + 4 > opt.rect.height();
    const QPen pen = painter->pen();
    if (clip) {
        painter->save();
        painter->setClipRect(opt.rect);
    }
    // The panel of a cell that is neither highlighted, coloured, alternate nor under the mouse
    // is empty.
    if (opt.state & (QStyle::State_Selected | QStyle::State_MouseOver) || opt.backgroundBrush.style() != Qt::NoBrush
        || opt.features & QStyleOptionViewItem::Alternate)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        painter->setPen(opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect layoutRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, laid.size, textRect);
        laid.layout.draw(painter, QPointF(textRect.x(), layoutRect.top()));
    }
    // The focused cell's frame, as the style draws it over the text.
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor =
            opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    if (clip)
        painter->restore();
    else
        painter->setPen(pen);
}

PlainCellDelegate* PlainCellDelegate::installOn(QTableView* view)
{
    auto* d = new PlainCellDelegate(view);
    d->gridOf_ = view;
    view->setItemDelegate(d);
    view->setGridStyle(Qt::NoPen); // the view keeps its cell geometry, the delegate draws the lines
    return d;
}

// The lines the view would draw: below the cell and on its trailing side, in the style's grid
// colour; the crossing is covered by both, as where the view's lines cross.
void PlainCellDelegate::drawGridLines(QPainter* painter, const QStyleOptionViewItem& option) const
{
    if (!gridOf_ || !gridOf_->showGrid() || gridOf_->gridStyle() != Qt::NoPen)
        return;
    if (option.palette.cacheKey() != gridPalette_ || gridOf_->style() != gridStyle_) {
        gridPalette_ = option.palette.cacheKey();
        gridStyle_ = gridOf_->style();
        gridColor_ = QColor::fromRgba(QRgb(gridOf_->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, gridOf_)));
    }
    const QColor& color = gridColor_;
    const QRect r = option.rect;
    const bool ltr = gridOf_->isLeftToRight();
    const int left = ltr ? r.left() : r.left() - 1;
    painter->fillRect(QRect(left, r.bottom() + 1, r.width() + 1, 1), color);
    painter->fillRect(QRect(ltr ? r.right() + 1 : r.left() - 1, r.top(), 1, r.height() + 1), color);
}

// The font is left out of the hash (hashing it costs more than the text); keys of one text
// in two fonts differ by equality.
size_t qHash(const PlainCellDelegate::LayoutKey& k, size_t seed) { return qHashMulti(seed, k.text, k.width, k.options); }
