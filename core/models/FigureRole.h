#pragma once
#include <Qt>

namespace db {

// The data role by which a model marks a cell holding a figure (an amount, quantity, price,
// rate or count): true there. A grid shows such a cell whole, with its sign, or as "###"
// where it does not fit, never cut: a figure that lost its last digits reads as another number.
inline constexpr int FigureRole = Qt::UserRole + 1;

} // namespace db
