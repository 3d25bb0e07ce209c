/*
 * Creates the application, opens the working database in the work directory and shows the main
 * window. A database error is shown in a message box and ends the run with exit code 1 before any
 * window appears.
 */
#include "core/ui/Startup.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/platform/WorkDir.h"
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

int runVarnolt(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Varnolt online számla V 5.0.0"));
    try {
        db::Schema::openWorkingDatabase(platform::workDir());
    } catch (const db::DbError& e) {
        QMessageBox::critical(nullptr, QString(), QStringLiteral("Az adatbázis nem nyitható meg: %1").arg(e.message()));
        return 1;
    }
    QMainWindow w;
    w.show();
    return app.exec();
}
