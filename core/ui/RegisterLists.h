#pragma once

class QWidget;
namespace db {
class Dataset;
}

// The two register lists: the product list ("raklistakod.lrf") over the product register's
// rows in their current filter and order, and the classification-code list ("vtszlista.lrf").
// Both open a preview from which the user can print.
void raklistakodPrint(QWidget* parent, db::Dataset& products);
void vtszlistaPrint(QWidget* parent, db::Dataset& codes);
