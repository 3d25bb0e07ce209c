#pragma once
#include "core/report/PreparedReport.h"
#include <memory>

namespace db {
class Dataset;
class FieldReader;
} // namespace db

// The printed lists of the product and classification-code registers: the layout files
// "raklistakod.lrf" and "vtszlista.lrf" of the working directory over the register's rows
// in their current filter and order. Both throw report::LayoutError when the layout
// cannot be used.
namespace registerlists {

std::shared_ptr<const report::PreparedReport> prepareProductList(const db::Dataset& products);
std::shared_ptr<const report::PreparedReport> prepareCodeList(const db::Dataset& codes);

} // namespace registerlists
