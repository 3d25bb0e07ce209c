/*
 * Fills the shared heading objects of a period report from the application settings, the given
 * period texts and the current time of the clock.
 */
#include "invoicing/PeriodReportHeader.h"
#include "core/platform/Clock.h"
#include "core/report/Report.h"
#include "core/routines/Routines.h"
#include "core/settings/Settings.h"

namespace periodreports {

void setText(report::Report& r, const QString& name, const QString& text)
{
    // An object missing from the layout is skipped without error, so one fillHeader call serves
    // layouts that contain only some of these objects.
    if (report::ReportObject* o = r.findObject(name))
        o->setText(text);
}

void fillHeader(report::Report& r, const QString& fromText, const QString& toText, const QString& footerObject,
                const QString& timePrefix)
{
    const AppSettings& s = settings();
    setText(r, QStringLiteral("rlfotulajnev"), s.tulajdonos);
    setText(r, QStringLiteral("rlfotulajcim"), s.cim);
    setText(r, QStringLiteral("RLfoprogramnev"), s.programnev);
    setText(r, QStringLiteral("RLfoverzio"), s.verzio);
    setText(r, footerObject, s.lablec_sor);
    // The period is printed as the two texts joined by a spaced hyphen, exactly as given, with no
    // date parsing.
    setText(r, QStringLiteral("RLdatumtolig"), fromText + QStringLiteral(" - ") + toText);
    setText(r, QStringLiteral("RLdatumoraperc"), timePrefix + printedTime(platform::clock().now()));
}

} // namespace periodreports
