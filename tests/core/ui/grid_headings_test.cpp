/*
 * Checks keepHeadingsOnRowMoves on a 40-row table that selects whole rows, one at a time. A filter
 * counts the paint events reaching the horizontal header's viewport. Moving between rows must
 * cause none, while selecting the first row or clearing the selection must cause at least one. The
 * pictures must match a forced full repaint.
 */
#include "core/ui/GridRows.h"
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {
// Counts paint events on the object it watches and returns false, so they still reach it and are
// painted.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

// A grid of whole rows repaints its headings only when they can change: when the selection
// comes or goes. Moving from row to row leaves them as they were, and what is on screen is
// still what a full repaint would show.
TEST(GridHeadings, RepaintOnlyWhenTheSelectionComesOrGoes)
{
    QStandardItemModel model(40, 4);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("%1/%2").arg(r).arg(c)));
    for (int c = 0; c < model.columnCount(); ++c)
        model.setHeaderData(c, Qt::Horizontal, QStringLiteral("Oszlop %1").arg(c));
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    // Installed before the first show, so every selection change below goes through it.
    keepHeadingsOnRowMoves(&view);
    view.resize(500, 300);
    view.show();
    QApplication::processEvents();
    PaintCounter counter;
    QHeaderView* h = view.horizontalHeader();
    // Only the header viewport's paints are counted, not the table's own.
    h->viewport()->installEventFilter(&counter);
    // Makes row as current, selects its whole row alone, and lets the view handle the change
    // before the next step.
    const auto select = [&](int row) {
        view.selectionModel()->setCurrentIndex(model.index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();
    };
    // Forces a header repaint, so its grab is what a full repaint draws, the reference for the
    // checks.
    const auto fresh = [&] {
        h->viewport()->update();
        QApplication::processEvents();
        return h->grab().toImage();
    };

    select(3);
    EXPECT_GE(counter.paints, 1) << "the first selection highlights the headings";
    const QImage highlighted = fresh();
    // fresh itself painted, so the count restarts before the row moves.
    counter.paints = 0;
    for (int row : {4, 30, 0, 39})
        select(row);
    EXPECT_EQ(counter.paints, 0) << "moving the selection between rows";
    // After four moves without a paint, the header still matches the image fully repainted with
    // row 3 selected.
    EXPECT_TRUE(h->grab().toImage() == highlighted);

    view.selectionModel()->clearSelection();
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1) << "no row selected any more";
    const QImage cleared = h->grab().toImage();
    // Clearing painted, and what it painted equals a forced full repaint.
    EXPECT_TRUE(cleared == fresh());
    EXPECT_FALSE(cleared == highlighted) << "the headings show whether a row is selected";
}
