#include "core/platform/Dialogs.h"
#include "core/platform/ShowErrors.h"
#include <QDebug>

namespace platform {

namespace {
// Without a window system (the logic libraries alone) messages go to the log.
class LogDialogs : public Dialogs {
public:
    void message(const QString& text) override { qInfo().noquote() << text; }
    void warning(const QString& text) override { qWarning().noquote() << text; }
    void error(const QString& text) override { qCritical().noquote() << text; }
    bool question(const QString& text) override
    {
        qInfo().noquote() << text;
        return false;
    }
};
LogDialogs logDialogs;
Dialogs* current = nullptr;
} // namespace

Dialogs& dialogs() { return current ? *current : logDialogs; }
void setDialogs(Dialogs* d)
{
    current = d;
    // Boxes shown before went elsewhere: the next error is shown whatever came before.
    userActionStarted();
}

} // namespace platform
