#pragma once
#include <QStyledItemDelegate>

// Paints a grid cell as the Fusion style does, with one text layout instead of the several
// the style makes per cell (for its size, its eliding and its drawing). A register grid
// repaints every cell when a search jumps to a far row, so this is most of a keystroke.
// Cells the shortcut does not cover exactly (text that must be cut or wraps, the focused
// cell, icons, check boxes, right-to-left, another style) are painted by the style itself.
class PlainCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
