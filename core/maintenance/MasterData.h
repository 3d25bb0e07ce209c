#pragma once
#include <QString>
#include <functional>

namespace maintenance {

// Copies every customer's one-line address (`CIM`) into the address-name column that the
// authority's exports read (`r_cimnev`), also over an earlier value and when `CIM` is empty.
// One transaction. `progress` gets the row number, the row count and the customer's name.
int fillAddressNames(const std::function<void(int, int, const QString&)>& progress = {});

// Removes every product and customer, as one transaction.
void deleteMasterDataRows();

} // namespace maintenance
