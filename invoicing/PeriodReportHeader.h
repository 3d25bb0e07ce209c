#pragma once
#include <QString>

namespace report {
class Report;
}

// What the lists and the turnover reports print alike: the issuer, the program, the period
// and the time of printing, into the objects their layouts name the same way.
namespace periodreports {

void setText(report::Report& r, const QString& name, const QString& text);
// `footerObject` takes the footer line; the time of printing goes after `timePrefix`.
void fillHeader(report::Report& r, const QString& fromText, const QString& toText, const QString& footerObject,
                const QString& timePrefix);

} // namespace periodreports
