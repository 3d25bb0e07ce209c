#pragma once
#include <QStyledItemDelegate>

// Paints a figure of a grid cell whole or, where the cell is too narrow for it, "###": the
// style would cut the text at the cell's edge, and a figure that lost its last digits reads
// as another number. A wider column shows it again.
class WholeFigureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text the cell shows in this width: its own, or "###".
    static QString shown(const QStyleOptionViewItem& option, const QString& text);
};
