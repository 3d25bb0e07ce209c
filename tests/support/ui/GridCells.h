#pragma once
#include "core/models/FigureRole.h"
#include "core/ui/PlainCellDelegate.h"
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <gtest/gtest.h>

// The text a grid paints in a cell at its present width: its own, "###" for a figure that does
// not fit, or a text the style cut.
inline QString shownInCell(const QTableView* grid, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.widget = grid;
    option.font = grid->font();
    option.fontMetrics = grid->fontMetrics();
    option.rect = grid->visualRect(index);
    if (grid->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    const auto* d = dynamic_cast<const PlainCellDelegate*>(grid->itemDelegateForIndex(index));
    const QString text = d ? d->shownText(option, index) : index.data().toString();
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return option.fontMetrics.elidedText(text, Qt::ElideRight, option.rect.width() - 2 * margin);
}

// Each column of `grid` is a figure exactly where its title stands in `figures`. A figure
// shows whole or "###" at the width the window gives it, "###" in a narrow column, whole in
// a column as wide as its widest figure; a text in a narrow column is cut by the style.
inline void expectFigureColumns(QTableView* grid, const QStringList& figures)
{
    QAbstractItemModel* m = grid->model();
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->rowCount(), 0);
    QStringList found;
    // The last column takes the room left, whatever its width is set to.
    const bool stretched = grid->horizontalHeader()->stretchLastSection();
    grid->horizontalHeader()->setStretchLastSection(false);
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString title = m->headerData(c, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        const bool figure = m->index(0, c).data(db::FigureRole).toBool();
        EXPECT_EQ(figure, figures.contains(title));
        if (figure)
            found << title;
        int widest = 0, widestRow = -1;
        for (int r = 0; r < m->rowCount(); ++r) {
            EXPECT_EQ(m->index(r, c).data(db::FigureRole).toBool(), figure) << r;
            const QString text = m->index(r, c).data().toString();
            if (grid->fontMetrics().horizontalAdvance(text) > widest) {
                widest = grid->fontMetrics().horizontalAdvance(text);
                widestRow = r;
            }
            if (figure) {
                EXPECT_TRUE(shownInCell(grid, m->index(r, c)) == text || shownInCell(grid, m->index(r, c)) == "###")
                    << r << ": " << shownInCell(grid, m->index(r, c)).toStdString();
            }
        }
        if (widestRow < 0 || widest < grid->fontMetrics().horizontalAdvance(QStringLiteral("#####")))
            continue;
        const int opened = grid->columnWidth(c);
        const QModelIndex longest = m->index(widestRow, c);
        grid->setColumnWidth(c, widest / 2);
        const QString narrow = shownInCell(grid, longest);
        if (figure) {
            EXPECT_EQ(narrow, QStringLiteral("###"));
        } else {
            EXPECT_TRUE(narrow != "###" && narrow != longest.data().toString()) << narrow.toStdString();
        }
        grid->setColumnWidth(c, widest + margins + 4);
        for (int r = 0; r < m->rowCount(); ++r)
            EXPECT_EQ(shownInCell(grid, m->index(r, c)), m->index(r, c).data().toString()) << r;
        grid->setColumnWidth(c, opened);
    }
    grid->horizontalHeader()->setStretchLastSection(stretched);
    EXPECT_EQ(found.size(), figures.size()) << found.join(u'|').toStdString();
}
