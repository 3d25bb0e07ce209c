#include "core/ui/GridRows.h"
#include <QHeaderView>
#include <QTableView>

void useUniformRows(QTableView* grid, int height)
{
    QHeaderView* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(height);
    rows->hide();
}
