#include "core/ui/Tdolgozom.h"
#include "ui_Tdolgozom.h"
#include "core/settings/Settings.h"
#include <QCoreApplication>

Tdolgozom* dolgozom = nullptr;

Tdolgozom::Tdolgozom(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tdolgozom>())
{
    ui->setupUi(this);
    setModal(false);
    QFont f = font();
    f.setPointSize(settings().betumeret);
    setFont(f);
}

Tdolgozom::~Tdolgozom()
{
    if (dolgozom == this)
        dolgozom = nullptr;
}

QLabel* Tdolgozom::mitcsinalok() const { return ui->mitcsinalok; }
QProgressBar* Tdolgozom::hol_tartok() const { return ui->hol_tartok; }

void Tdolgozom::begin(int count)
{
    show();
    // With nothing to process the range stays empty (1..0 would be turned round by Qt).
    ui->hol_tartok->setRange(count > 0 ? 1 : 0, count > 0 ? count : 0);
    QCoreApplication::processEvents();
}

void Tdolgozom::step(int position, const QString& text)
{
    ui->hol_tartok->setValue(position);
    ui->mitcsinalok->setText(text);
    QCoreApplication::processEvents();
}

void Tdolgozom::finish()
{
    hide();
}

void Tdolgozom::showText(const QString& text)
{
    if (text.isEmpty()) {
        hide();
        return;
    }
    ui->mitcsinalok->setText(text);
    // A request of unknown length: the bar runs to and fro while the window waits for it.
    ui->hol_tartok->setRange(0, 0);
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
