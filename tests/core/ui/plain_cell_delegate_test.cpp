#include "core/ui/PlainCellDelegate.h"
#include "GridCells.h"
#include "core/models/FigureRole.h"
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The register grids paint their cells with one text layout instead of the style's several,
// and draw the grid lines themselves; what they paint must be the style's and the view's own
// pixels, in every state a cell can be shown in.
TEST(PlainCellDelegate, PaintsEveryCellPixelForPixelAsTheStyle)
{
    ASSERT_EQ(QApplication::style()->name(), QStringLiteral("fusion")) << "the shortcut serves the Fusion style";
    const char* texts[] = {"Alma",
                           "Árvíztűrő tükörfúrógép",
                           "1 234,50",
                           "",
                           "ÉDES Őz",
                           "  szóköz  ",
                           "Egy nagyon hosszú megnevezés, amely nem fér el a keskeny cellában",
                           "Két\nsor",
                           "x",
                           "0"};
    const Qt::Alignment alignments[] = {
        Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignLeft | Qt::AlignTop};
    QStandardItemModel model(int(std::size(texts)), int(std::size(alignments)));
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            auto* item = new QStandardItem(QString::fromUtf8(texts[(r + c) % std::size(texts)]));
            item->setTextAlignment(alignments[c]);
            model.setItem(r, c, item);
        }
    for (int pointSize : {8, 11, 14}) {
        for (bool wrap : {true, false}) {
            QTableView view;
            view.setLayoutDirection(pointSize == 11 ? Qt::RightToLeft : Qt::LeftToRight);
            view.setAlternatingRowColors(!wrap);
            QFont f = view.font();
            f.setPointSize(pointSize);
            view.setFont(f);
            view.setWordWrap(wrap);
            view.setModel(&model);
            view.setSelectionBehavior(QAbstractItemView::SelectRows);
            view.verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
            for (int c = 0; c < model.columnCount(); ++c)
                view.setColumnWidth(c, 60 + 50 * c);
            view.resize(520, 420);
            view.show();
            view.activateWindow();
            QApplication::setActiveWindow(&view);
            view.setFocus();
            view.setCurrentIndex(model.index(2, 1)); // a selected row and its focused cell
            ASSERT_TRUE(view.hasFocus()) << "the focused cell is painted only in a focused grid";
            const QImage styled = view.grab().toImage();
            PlainCellDelegate::installOn(&view);
            const QImage plain = view.grab().toImage();
            EXPECT_TRUE(styled == plain) << "point size " << pointSize << (wrap ? " wrapping" : " alternate rows")
                                         << (view.isRightToLeft() ? " right to left" : "");
            view.setShowGrid(false);
            const QImage noGrid = view.grab().toImage();
            view.setItemDelegate(new QStyledItemDelegate(&view));
            EXPECT_TRUE(noGrid == view.grab().toImage()) << "a grid shown without lines has none";
        }
    }
}

// The texts it has laid out are kept; a narrower column, another font or changed rows must
// not be painted from a layout made for the old ones.
TEST(PlainCellDelegate, KeptLayoutsFollowWidthFontAndText)
{
    QStandardItemModel model(6, 2);
    for (int r = 0; r < model.rowCount(); ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("Árvíztűrő %1").arg(r % 2)));
        auto* price = new QStandardItem(QStringLiteral("12 345,%1").arg(r % 3));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.setItem(r, 1, price);
    }
    QTableView styled, plain;
    plain.setItemDelegate(new PlainCellDelegate(&plain));
    const auto compare = [&](const char* what) { EXPECT_TRUE(styled.grab().toImage() == plain.grab().toImage()) << what; };
    for (QTableView* v : {&styled, &plain}) {
        v->setModel(&model);
        v->setColumnWidth(0, 160);
        v->setColumnWidth(1, 120);
        v->resize(340, 260);
        v->show();
    }
    compare("at first");
    compare("painted again");
    for (QTableView* v : {&styled, &plain}) {
        v->setColumnWidth(0, 70); // the names no longer fit and are cut
        v->setColumnWidth(1, 150);
    }
    compare("narrower and wider columns");
    for (QTableView* v : {&styled, &plain}) {
        QFont f = v->font();
        f.setPointSize(f.pointSize() + 3);
        f.setBold(true);
        v->setFont(f);
    }
    compare("another font");
    model.item(0, 0)->setText(QStringLiteral("Ő"));
    model.item(1, 1)->setText(QString());
    compare("changed texts");
}

// A figure wider than its cell was cut by the style, "8 260 104 942 …", which reads as a smaller
// number. A cell its model marks as a figure paints "###" instead, pixel for pixel as a cell
// holding "###", until its column is wide enough for the whole figure; a text beside it keeps
// the style's elision. In the grids' Fusion style, right to left, wrapping or not, and in
// another style, which paints every cell itself.
TEST(PlainCellDelegate, MendedFault_AFigureTooWideForItsCellPaintsMarksNeverACutNumber)
{
    const QStringList figures = {QStringLiteral("8 260 104 942 950,13"),
                                 QStringLiteral("-8 260 104 942 950,13"),
                                 QStringLiteral("-999 999 999 999,999"),
                                 QStringLiteral("1 269 999 999 999,99"),
                                 QStringLiteral("-1"),
                                 QString()};
    const struct {
        const char* style;
        Qt::LayoutDirection direction;
        bool wrap;
    } setups[] = {{"fusion", Qt::LeftToRight, true}, {"fusion", Qt::RightToLeft, false}, {"windows", Qt::LeftToRight, true}};
    // Each row: the figure, marked, and the same text, not marked.
    const auto fill = [&](QStandardItemModel& m, const std::function<QString(const QString&)>& shown, bool mark) {
        m.clear();
        for (const QString& f : figures) {
            auto* figure = new QStandardItem(shown(f));
            figure->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (mark)
                figure->setData(true, db::FigureRole);
            auto* text = new QStandardItem(f);
            m.appendRow({figure, text});
        }
    };
    for (const auto& s : setups) {
        SCOPED_TRACE(s.style);
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(s.style)));
        ASSERT_NE(style, nullptr);
        QStandardItemModel model, expected;
        fill(
            model, [](const QString& f) { return f; }, true);
        QTableView grid, reference;
        for (QTableView* v : {&grid, &reference}) {
            v->setStyle(style.get());
            v->setLayoutDirection(s.direction);
            v->setWordWrap(s.wrap);
            v->setModel(v == &grid ? &model : &expected);
            v->resize(700, 260);
            v->show();
        }
        PlainCellDelegate::installOn(&grid);
        reference.setItemDelegate(new QStyledItemDelegate(&reference));
        const QFontMetrics fm = grid.fontMetrics();
        const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
        // Columns where each figure just fits, and a little narrower (a cell is its column less
        // the grid line); a narrow and a wide column.
        QList<int> widths = {45, 400};
        for (const QString& f : figures)
            if (!f.isEmpty())
                widths << fm.horizontalAdvance(f) + margins + 3 << fm.horizontalAdvance(f) + margins - 1;
        for (int width : widths) {
            SCOPED_TRACE(width);
            grid.setColumnWidth(0, width);
            grid.setColumnWidth(1, width);
            // What the cell shows: the figure whole where the style would not cut it.
            const int room = grid.visualRect(model.index(0, 0)).width() - margins;
            fill(
                expected,
                [&](const QString& f) { return fm.elidedText(f, Qt::ElideRight, room) == f ? f : QStringLiteral("###"); },
                false);
            reference.setColumnWidth(0, width);
            reference.setColumnWidth(1, width);
            for (QTableView* v : {&grid, &reference})
                v->setCurrentIndex(v->model()->index(1, 0));
            // A column too narrow even for "###" cuts that: still plainly not a number.
            for (int r = 0; r < model.rowCount(); ++r)
                EXPECT_EQ(shownInCell(&grid, model.index(r, 0)), fm.elidedText(expected.item(r, 0)->text(), Qt::ElideRight, room))
                    << r;
            EXPECT_TRUE(grid.grab().toImage() == reference.grab().toImage());
        }
        // The widest column shows every figure whole, the narrowest, room for "###", none of the
        // long ones.
        grid.setColumnWidth(0, 400);
        for (int r = 0; r < model.rowCount(); ++r)
            EXPECT_EQ(shownInCell(&grid, model.index(r, 0)), figures[r]);
        grid.setColumnWidth(0, 45);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(shownInCell(&grid, model.index(r, 0)), QStringLiteral("###"));
    }
}
