#pragma once
#include "invoicing/ui/Tszamlaimp1.h"

// Item dialog of a foreign-currency invoice: the item dialog on a foreign-currency
// register, which shows the currency, the rate and the forint equivalents.
class Tszamlaimp1_deviza : public Tszamlaimp1 {
    Q_OBJECT
public:
    using Tszamlaimp1::Tszamlaimp1;
};
