#include "app/Startup.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/Tcimlap.h"
#include "core/ui/Tdolgozom.h"
#include "app/Tfomenu.h"
#include "core/ui/WidgetDialogs.h"
#include <QApplication>
#include <QLocale>
#include <memory>

int runVarnolt(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnolt"));
    // Hungarian number and month names; dates are written by dateText() as "yyyy.MM.dd".
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    WidgetDialogs widgetDialogs;
    platform::setDialogs(&widgetDialogs);

    int result = 1;
    {
        auto mainWindow = std::make_unique<Tfomenu>();
        std::unique_ptr<Tadat> dataModule;
        try {
            mainWindow->FormCreate();
            dataModule = std::make_unique<Tadat>();
        } catch (const db::DbError& e) {
            platform::dialogs().error(e.message());
            db::Database::instance().close();
            platform::setDialogs(nullptr);
            return 1;
        }

        auto cover = std::make_unique<Tcimlap>();
        cover->show();
        QApplication::processEvents();
        try {
            registers::createLongLived(mainWindow.get());
        } catch (const db::DbError& e) {
            platform::dialogs().error(e.message());
            cover.reset();
            mainWindow.reset();
            dataModule.reset();
            db::Database::instance().close();
            platform::setDialogs(nullptr);
            return 1;
        }
        auto busy = std::make_unique<Tdolgozom>(mainWindow.get());
        dolgozom = busy.get();
        cover->hide();
        cover.reset();

        mainWindow->show();
        result = app.exec();

        // The main window's close handler has committed; the windows go before the connection.
        busy.reset();
        registers::destroyLongLived();
        mainWindow.reset();
        dataModule.reset();
    }
    db::Database::instance().close();
    platform::setDialogs(nullptr);
    return result;
}
