/*
 * A plain window showing the text a caller puts into Memo1, centred on the primary screen and
 * closed by its button.
 */
#include "core/ui/Tfnaplo.h"
#include "core/ui/Commands.h"
#include "ui_Tfnaplo.h"
#include "core/settings/Settings.h"
#include <QGuiApplication>
#include <QScreen>

Tfnaplo::Tfnaplo(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfnaplo>())
{
    ui->setupUi(this);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
    // This centres the current size of the window, and is skipped when there is no primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connectCommand(ui->button1, &QPushButton::clicked, this, &Tfnaplo::button1Click);
}

Tfnaplo::~Tfnaplo() = default;

QPlainTextEdit* Tfnaplo::Memo1() const { return ui->Memo1; }

void Tfnaplo::button1Click() { accept(); }
