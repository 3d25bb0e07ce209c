/*
 * Builds the about box from its designer form, sizes its font from settings().betumeret, puts
 * standard style icons into the three image labels and makes Button1 close the dialog by accepting
 * it.
 */
#include "core/ui/Tabout_kv.h"
#include "core/ui/Commands.h"
#include "ui_Tabout_kv.h"
#include "core/settings/Settings.h"
#include <QStyle>

Tabout_kv::Tabout_kv(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tabout_kv>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    ui->ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(48, 48));
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    ui->Image2->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    connectCommand(ui->Button1, &QPushButton::clicked, this, &Tabout_kv::Button1Click);
}

Tabout_kv::~Tabout_kv() = default;

void Tabout_kv::Button1Click() { accept(); }
