#pragma once
#include <QApplication>

// The program's application object. An error that escapes every command's own boundary
// (an event handler, a timer, a model) is logged and shown here, never left to end the program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Qt's own texts (dialogs, context menus, tooltips) in Hungarian, from the translations
    // installed with Qt (qt6-translations-l10n); false when they are not there.
    static bool installQtTranslation(QCoreApplication* app);
};
