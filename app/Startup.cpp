#include "app/Startup.h"
#include "core/backup/DataBackup.h"
#include "reporting/TechUser.h"
#include "reporting/NavSend.h"
#include "invoicing/InvoiceClosing.h"
#include "core/db/Tadat.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/platform/Dialogs.h"
#include "core/platform/ShowErrors.h"
#include "core/platform/InstanceLock.h"
#include "core/platform/WorkDir.h"
#include "core/ui/Application.h"
#include "core/ui/BackupCommands.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/Tcimlap.h"
#include "core/ui/Tdolgozom.h"
#include "app/Tfomenu.h"
#include "core/ui/WidgetDialogs.h"
#include "core/registers/CustomerRules.h"
#include "reporting/TaxpayerQuery.h"
#include <QApplication>
#include <QLocale>

StartedProgram::~StartedProgram()
{
    // The windows go before the data module, the data module before the connection.
    busy.reset();
    registers::destroyLongLived();
    mainWindow.reset();
    dataModule.reset();
}

std::unique_ptr<StartedProgram> startVarnolt()
{
    // A restore whose program was ended meanwhile may still be putting files in place.
    QString restoring;
    if (backup::restoreInProgress(platform::workDir(), &restoring)) {
        platform::dialogs().error(restoring);
        return nullptr;
    }
    // One stopped while it put them in place is finished or undone now, and the user told which.
    const backup::Settled settled = backup::settleRestore(platform::workDir());
    if (settled.data == backup::Settled::Data::Stuck) {
        platform::dialogs().error(settled.message);
        return nullptr;
    }
    if (settled.data == backup::Settled::Data::Missing) {
        // No new, empty database in place of one a restore lost track of.
        backup_commands::offerRestoreAtStart(settled.message);
        return nullptr;
    }
    if (!settled.message.isEmpty())
        platform::dialogs().message(settled.message);
    backup::removeLeftovers(platform::workDir());
    auto started = std::make_unique<StartedProgram>();
    // The customer register asks the authority through the online client.
    customerrules::setTaxpayerQuery(&taxpayer::vevoadoszam_ell);
    // The registers close and report invoices through the online client, with the busy window.
    InvoiceClosing::install({[](const QString& kod, const QString& kind, ReportTrigger trigger) {
                                 return NavSend::report(kod, kind, trigger, [](const QString& text) {
                                     if (dolgozom)
                                         dolgozom->showText(text);
                                 });
                             },
                             [] { return techuser::missingSetupText(); }},
                            &NavSend::Nav_szamla_status);
    started->mainWindow = std::make_unique<Tfomenu>();
    try {
        started->mainWindow->FormCreate();
        started->dataModule = std::make_unique<Tadat>();
    } catch (const db::UnusableDatabase& e) {
        started.reset();
        db::Database::instance().close();
        backup_commands::offerRestoreAtStart(e.message());
        return nullptr;
    } catch (const db::DbError& e) {
        platform::showError(e);
        started.reset();
        db::Database::instance().close();
        return nullptr;
    }

    auto cover = std::make_unique<Tcimlap>();
    cover->show();
    QApplication::processEvents();
    // The registers are not on screen: they are made once the main window has been painted
    // (or when first asked for, should that come sooner).
    Tfomenu* owner = started->mainWindow.get();
    registers::setOwner(owner);
    owner->afterFirstPaint([owner] { registers::createLongLived(owner); });
    started->busy = std::make_unique<Tdolgozom>(started->mainWindow.get());
    dolgozom = started->busy.get();
    cover->hide();
    cover.reset();

    started->mainWindow->show();
    return started;
}

void setUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("varnolt"));
    // Hungarian number and month names; dates are written by dateText() as "yyyy.MM.dd".
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    Application::installQtTranslation(&app);
    app.installEventFilter(new ScreenFit(&app));
}

int runVarnolt(int argc, char** argv)
{
    Application app(argc, argv);
    setUpApplication(app);
    WidgetDialogs widgetDialogs;
    platform::setDialogs(&widgetDialogs);

    // A second copy on the same working directory stops before it touches anything.
    QString running;
    const auto lock = platform::InstanceLock::acquire(platform::workDir(), &running);
    if (!lock) {
        platform::dialogs().error(running);
        platform::setDialogs(nullptr);
        return 1;
    }

    int result = 1;
    if (auto started = startVarnolt()) {
        result = app.exec();
        // The main window's close handler has committed; the windows go before the connection.
        started.reset();
    }
    db::Database::instance().close();
    platform::setDialogs(nullptr);
    return result;
}
