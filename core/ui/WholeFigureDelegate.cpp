/*
 * Decides for each cell whether its figure fits, and paints the cell through the current style
 * with the text replaced by "###" when it does not.
 */
#include "core/ui/WholeFigureDelegate.h"
#include <QApplication>
#include <QStyle>
#include <QWidget>

QString WholeFigureDelegate::shown(const QStyleOptionViewItem& option, const QString& text)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The room the style leaves the text: the cell less its margins on both sides.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    // For example, a 100-pixel cell with a 4-pixel margin on each side leaves 92 pixels: a
    // 92-pixel text is shown, a 93-pixel one becomes "###".
    if (option.fontMetrics.horizontalAdvance(text) <= option.rect.width() - 2 * margin)
        return text;
    return QStringLiteral("###");
}

void WholeFigureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // initStyleOption fills opt.text from the model before the text is measured, so the width
    // check sees the text as it would be shown.
    initStyleOption(&opt, index);
    opt.text = shown(opt, opt.text);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}
