#pragma once
#include <QDate>
#include <QString>

namespace db { class FieldReader; }

// The reporting test of one invoice and the buyer-address warning, as the item entry uses them.
class ReportingRules {
public:
    // True when the invoice must be reported to the tax authority. An empty tax number is
    // looked up in the customer table by the buyer code.
    static bool kotelezo_bekuldeni(const QString& vevokod, const QString& adoszam, const QDate& datum, double afa);
    static QString addressWarning();
    // Warns when the customer's address is incomplete; nothing else happens.
    static void nav_cim_ell(const db::FieldReader& customer);
};
