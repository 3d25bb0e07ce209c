/*
 * Sets up the town register on adat->tvarosok. It opens the search, shows the postal code and town
 * name columns, passes the row editors and buttons to RowEditRegister and hides button2.
 */
#include "core/ui/Tvarosok.h"
#include "core/db/Tadat.h"
#include "ui_Tvarosok.h"

Tvarosok::Tvarosok(QWidget* parent)
    : RowEditRegister(RegisterDescription::towns(), adat->tvarosok, parent), ui(std::make_unique<Ui::Tvarosok>())
{
    ui->setupUi(this);
    // FormCreate; the window opens also when its rows cannot be read.
    runCommand([this] { search().open(); });
    setUpRegister({ui->DBGrid1, ui->betuk, ui->button1, ui->button2, ui->sorszam, ui->vevonev},
                  {column(QStringLiteral("KOD"), QStringLiteral("Irszám"), 8),
                   column(QStringLiteral("NEV"), QStringLiteral("Település neve"), 25)});
    ui->button2->hide();
    setUpRows({ui->DBE_kod,
               ui->DBE_nev,
               ui->DBMemo1,
               ui->DBNavigator1_Post,
               ui->DBNavigator1_Cancel,
               ui->BitBtn1,
               ui->BitBtn3,
               ui->BitBtn4});
    // Only returnPressed is connected, so Tab keeps its own focus order, and the handler moves the
    // focus without storing the row.
    connectCommand(ui->DBE_kod, &QLineEdit::returnPressed, this, &Tvarosok::DBE_kodKeyPress);
}

Tvarosok::~Tvarosok() = default;

void Tvarosok::DBE_kodKeyPress() { ui->DBE_nev->setFocus(); }
