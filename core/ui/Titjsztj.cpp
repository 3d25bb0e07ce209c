/*
 * Sets up the code register on adat->titjsztj. It opens the search and shows a two-column grid of
 * identifier and name. The row editors and buttons go to RowEditRegister through setUpRows, and
 * button22 prints the list through vtszlistaPrint.
 */
#include "core/ui/Titjsztj.h"
#include "core/db/Tadat.h"
#include "core/ui/RegisterLists.h"
#include "ui_Titjsztj.h"

Titjsztj::Titjsztj(QWidget* parent)
    : RowEditRegister(RegisterDescription::codes(), adat->titjsztj, parent), ui(std::make_unique<Ui::Titjsztj>())
{
    ui->setupUi(this);
    // FormCreate; the window opens also when its rows cannot be read.
    runCommand([this] { search().open(); });
    setUpRegister({ui->DBGrid1, ui->betuk, ui->button1, ui->button2, ui->sorszam, ui->vevonev},
                  {column(QStringLiteral("KOD"), QStringLiteral("Azonosító"), 16),
                   column(QStringLiteral("NEV"), QStringLiteral("Megnevezése"), 40)});
    // Of the two register buttons, only button1 is offered.
    ui->button2->hide();
    setUpRows({ui->DBE_kod,
               ui->DBE_nev,
               ui->DBMemo1,
               ui->DBNavigator1_Post,
               ui->DBNavigator1_Cancel,
               ui->BitBtn1,
               ui->BitBtn3,
               ui->BitBtn4});
    connectCommand(ui->button22, &QPushButton::clicked, this, &Titjsztj::button22Click);
}

Titjsztj::~Titjsztj() = default;

void Titjsztj::button22Click() { vtszlistaPrint(this, *dataset()); }
