#pragma once

class QTableView;

// Rows of one height in a grid over a dataset. Called before the grid gets its model, so no
// row is sized on its own: a register of 300 000 rows would otherwise size each of them.
void useUniformRows(QTableView* grid, int height);
