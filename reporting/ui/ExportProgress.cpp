/*
 * Drives the global busy window and an optional percent bar from an export loop, repainting at
 * most once per 100 ms except on the last step. The first step marks the progress as begun, and
 * only then does the destructor close the busy window again.
 */
#include "reporting/ui/ExportProgress.h"
#include "core/base/Rounding.h"
#include "core/ui/Tdolgozom.h"
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressBar>

ExportProgress::ExportProgress(QProgressBar* bar) : bar_(bar) {}

ExportProgress::~ExportProgress()
{
    if (::dolgozom && begun_)
        ::dolgozom->finish();
}

void ExportProgress::step(int done, int count, const QString& text)
{
    // Skips the update when the last one shown is under 100 ms old, unless done equals count; with
    // count 0 that holds only when done is 0.
    if (begun_ && shown_.isValid() && shown_.elapsed() < 100 && done != count)
        return;
    shown_.start();
    if (::dolgozom) {
        // The busy window's own step lets user input through; here nothing but painting may run.
        ::dolgozom->show();
        ::dolgozom->hol_tartok()->setRange(0, qMax(count, done));
        ::dolgozom->hol_tartok()->setValue(done);
        ::dolgozom->mitcsinalok()->setText(count > 0 ? QStringLiteral("%1 (%2 / %3)").arg(text).arg(done).arg(count)
                                                     : QStringLiteral("%1 (%2)").arg(text).arg(done));
    }
    begun_ = true;
    if (bar_ && count > 0)
        bar_->setValue(int(roundHalfEven(done * 100.0 / count)));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
