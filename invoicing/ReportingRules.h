#pragma once
#include "core/platform/Outcome.h"
#include <QDate>
#include <QString>

namespace db {
class FieldReader;
}

// The reporting test of one invoice and the buyer-address warning, as the item entry uses them.
class ReportingRules {
public:
    // True when the invoice must be reported to the tax authority. An empty tax number is
    // looked up in the customer table by the buyer code.
    static bool kotelezo_bekuldeni(const QString& vevokod, const QString& adoszam, const QDate& datum, double afa);
    static QString addressWarning();
    // A warning when the customer's address is incomplete; nothing else happens.
    static platform::Outcome nav_cim_ell(const db::FieldReader& customer);
};
