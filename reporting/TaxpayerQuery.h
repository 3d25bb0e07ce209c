#pragma once
#include "core/registers/CustomerRules.h"
#include <QString>

// The authority's taxpayer query: is a Hungarian tax number (its eight digits) a valid
// taxpayer, and what does the authority know of it. Request and reply are kept in
// "xml_most/adoszamok/" as "querytaxpayer_<digits>.xml" and "querytaxpayer_<digits>_reply.xml".
namespace taxpayer {

customerrules::TaxpayerAnswer vevoadoszam_ell(const QString& digits);

// Reads a reply of the authority (XML, by element name): valid or not and the values it
// gives, each after one blank, in the order of the document.
customerrules::TaxpayerAnswer readReply(const QString& body);

} // namespace taxpayer
