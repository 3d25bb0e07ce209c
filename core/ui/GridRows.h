#pragma once
#include <QList>

class QTableView;
namespace db {
class DatasetModel;
}

// Rows of one height in a grid over a dataset. Called before the grid gets its model, so no
// row is sized on its own: a register of 300 000 rows would otherwise size each of them.
void useUniformRows(QTableView* grid, int height);

// Column widths of a grid that has its model: each column as wide as its number of
// characters in the grid's font (0: left as it is), and never narrower than its heading in
// the bold face of a highlighted heading. The column `stretch` (-1: none) also takes the room
// the others leave free whenever the grid is resized, so that long names are not cut while
// the grid has space.
void sizeColumns(QTableView* grid, const QList<int>& chars, int stretch = -1);
// The same for a grid over a db::DatasetModel, with the widths of its columns.
void sizeColumns(QTableView* grid, int stretch = -1);
// Makes the grid at least as wide as its columns, as sizeColumns() left them, with its frame
// and vertical scroll bar: the window holding it then keeps every column in sight.
void keepEveryColumnInSight(QTableView* grid);
// The width a column's heading needs.
int headingWidth(const QTableView* grid, int column);

// A grid that selects whole rows: its column headings repaint only when the selection comes
// or goes, not when it moves from one row to another, which leaves every heading as it was.
// Called once the grid has its model (and so its selection model).
void keepHeadingsOnRowMoves(QTableView* grid);

// Shows the model's failed reads in the error box as a command's errors are shown.
void showReadErrors(const db::DatasetModel* model);
