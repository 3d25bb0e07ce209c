#include "core/ui/PlainCellDelegate.h"
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>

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
