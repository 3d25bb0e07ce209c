/*
 * Carries out the main window's maintenance commands on the master data. The delete and the
 * address-name fill ask the user first, act on the long-lived customer and product registers'
 * datasets, refresh those datasets so their grids show the changed rows, and end with a message.
 * The table browser and sound settings open a modal dialog that lives on the stack until it is
 * closed. The stock card opens the same way, but only for a product chosen in the product picker.
 */
#include "core/ui/MaintenanceCommands.h"
#include "core/db/Dataset.h"
#include "core/maintenance/MasterData.h"
#include "core/platform/Dialogs.h"
#include "core/ui/RegisterWindow.h"
#include "core/ui/RegisterWindows.h"
#include "core/ui/TFdatabase_desktop.h"
#include "core/ui/Tfhang.h"
#include "core/ui/Tforakkarton.h"
#include "core/ui/Pickers.h"
#include "core/db/Tadat.h"
#include "core/ui/Tdolgozom.h"
#include <QCoreApplication>
#include <QStringList>

namespace maintenance_commands {

void deleteMasterData()
{
    // The lines are joined with newlines into one question; any answer but yes returns with
    // nothing deleted.
    const QStringList question{
        QStringLiteral(" Valóban tőrli a cikk és ügyféltörzset ?"),
        QStringLiteral("Ha ezt a pontot futtatja, véglegesen törlődnek az adatok."),
        QStringLiteral(" "),
        QStringLiteral("Csak akkor válassza a YES gombot, ha eddig csak TESZTADATOKKAL dolgozott."),
    };
    if (!platform::dialogs().question(question.join(QLatin1Char('\n'))))
        return;
    db::Dataset* customers = registers::customersWindow()->dataset();
    db::Dataset* products = registers::productsWindow()->dataset();
    // A row being typed into one of the registers would otherwise come back after the delete.
    for (db::Dataset* d : {customers, products}) {
        if (d->isEditing())
            d->cancel();
    }
    // This runs only after both pending edits are cancelled. The refreshes that follow re-read
    // each register, so its grid drops the deleted rows.
    maintenance::deleteMasterDataRows();
    customers->refresh();
    products->refresh();
    platform::dialogs().message(QStringLiteral("A törlés befejeződött."));
}

void fillAddressNames()
{
    if (!platform::dialogs().question(QStringLiteral(" Valóban valóban felülírja a A NAV export által megkövetelt\r"
                                                     " cimnév adatmezőt a teljes cím adatmező tartalmával  ?")))
        return;
    // dolgozom is used only when it exists. Each progress call shows the name it is given, or a
    // blank for an empty one.
    if (dolgozom)
        dolgozom->showText(QStringLiteral(" "));
    try {
        maintenance::fillAddressNames([](int, int, const QString& name) {
            if (dolgozom)
                dolgozom->showText(name.isEmpty() ? QStringLiteral(" ") : name);
            // User input is held back so the text repaints while the fill runs, but no click or
            // key can act before the fill ends.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (...) {
        if (dolgozom)
            dolgozom->showText({});
        throw;
    }
    // A customer register that is not open is left as it is.
    if (registers::customersWindow()->dataset()->isOpen())
        registers::customersWindow()->dataset()->refresh();
    platform::dialogs().message(QStringLiteral(" A címmezők feltöltése befejeződött."));
    if (dolgozom)
        dolgozom->showText({});
}

void showTableBrowser(QWidget* parent)
{
    TFdatabase_desktop browser(parent);
    browser.exec();
}

void showSoundSettings(QWidget* parent)
{
    Tfhang w(parent);
    w.exec();
}

void showStockCard(QWidget* parent)
{
    // A cancelled choice opens no card.
    const auto product = pickers::product({}, QStringLiteral("Kiválasztás"), QStringLiteral("Kilépés"));
    if (!product)
        return;
    // The card takes the chosen product's KOD and NEV fields.
    Tforakkarton card(product->text(QStringLiteral("KOD")), product->text(QStringLiteral("NEV")), parent);
    card.exec();
}

} // namespace maintenance_commands
