/*
 * Sits between Qt and every event. A mouse press, double click or key press on a widget outside a
 * message box marks the start of a user action, and anything thrown while the event is delivered
 * is caught, logged and shown. Separately, it loads Qt's own Hungarian texts.
 */
#include "core/ui/Application.h"
#include "core/platform/ShowErrors.h"
#include <QDebug>
#include <QEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        // The OK of an error box is no new action of the user.
        if (auto* w = qobject_cast<QWidget*>(receiver); w && !qobject_cast<QMessageBox*>(w->window()))
            platform::userActionStarted();
        break;
    default:
        break;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // The receiver may be gone by now: only the event's type is logged.
        qCritical().noquote() << "Error escaped to the event loop:" << platform::errorText(e) << "(event" << event->type() << ")";
        platform::showError(e);
    } catch (...) {
        qCritical().noquote() << "Unknown error escaped to the event loop (event" << event->type() << ")";
        platform::dialogs().error(platform::unknownErrorText());
    }
    // Reached only after a caught error, so the event counts as not handled.
    return false;
}

bool Application::installQtTranslation(QCoreApplication* app)
{
    // Parented to app so it lives as long as the application; deleted at once when loading fails.
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_hu"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
