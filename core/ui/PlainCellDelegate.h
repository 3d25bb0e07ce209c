#pragma once
#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTextLayout>

// Paints a grid cell as the Fusion style does, with one text layout instead of the several
// the style makes per cell (for its size, its eliding and its drawing). A register grid
// repaints every cell when a search jumps to a far row, so this is most of a keystroke.
// Cells the shortcut does not cover exactly (text that must be cut or wraps, a cell being
// edited, icons, check boxes, right-to-left, another style) are painted by the style itself.
// Every grid that shows figures paints with it: a cell its model marks as a figure
// (db::FigureRole) shows its text whole or, where the cell is too narrow, "###", never a text
// the style cut, in any style; a wider column shows the figure again.
class QTableView;

class PlainCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Paints the cells of `view` and draws its grid lines too, as filled one-pixel strips
    // beside each cell: the view strokes its lines a pixel at a time, a third of a repaint.
    static PlainCellDelegate* installOn(QTableView* view);
    // The text the cell shows in the option's rectangle: its own, or "###" for a figure that
    // does not fit.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    struct LayoutKey {
        QString text;
        QFont font;
        int width = 0;
        int options = 0;
        bool operator==(const LayoutKey&) const = default;
    };

private:
    // A laid-out text, shaped once: the same units, rates and prices stand in many rows,
    // and a grid shows the same rows again and again while its user searches.
    struct Laid {
        QTextLayout layout;
        bool fits = true;
        QSize size;
    };
    mutable QCache<LayoutKey, Laid> laid_{2000};
    // The cell's text laid out in this width, from the cache or anew.
    const Laid* laidOut(const QStyleOptionViewItem& opt, int width) const;
    // The room the style leaves a cell's text: the cell less its margins on both sides.
    static QRect textRectOf(const QStyleOptionViewItem& opt, const QStyle* style);
    // Whether the cell holds a figure that the style would cut in this width.
    bool cutFigure(const QStyleOptionViewItem& opt, const QModelIndex& index, int width) const;
    void paintPlainly(QPainter* painter, const QStyleOptionViewItem& opt, const Laid& laid, const QRect& textRect) const;
    void drawGridLines(QPainter* painter, const QStyleOptionViewItem& option) const;
    QTableView* gridOf_ = nullptr;
    mutable qint64 gridPalette_ = -1; // the palette and style the grid colour was asked for
    mutable const QStyle* gridStyle_ = nullptr;
    mutable QColor gridColor_;
};

size_t qHash(const PlainCellDelegate::LayoutKey& k, size_t seed = 0);
