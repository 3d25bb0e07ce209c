#include "core/ui/Tdolgozom.h"
#include "ui_Tdolgozom.h"
#include "core/settings/Settings.h"
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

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

// The window belongs to the main window, but the work it shows is often started from a modal
// window over it (a register): it is shown over that one, else the register hides it and, being
// modal, keeps it from coming to the front.
void Tdolgozom::bringUp()
{
    QWidget* top = QApplication::activeModalWidget();
    if (top == this)
        top = nullptr;
    winId(); // a window handle to hang on the modal window
    if (QWindow* w = windowHandle()) {
        QWindow* over = top && top->windowHandle() ? top->windowHandle()
            : parentWidget()                       ? parentWidget()->window()->windowHandle()
                                                   : nullptr;
        if (w->transientParent() != over)
            w->setTransientParent(over);
    }
    show();
    raise();
}

// While a backup or restore holds the window (startWork), whatever else would use it meanwhile
// (a send of the scheduler) goes on without it, so the window is never hidden under the backup.
void Tdolgozom::begin(int count)
{
    if (working_)
        return;
    bringUp();
    // With nothing to process the range stays empty (1..0 would be turned round by Qt).
    ui->hol_tartok->setRange(count > 0 ? 1 : 0, count > 0 ? count : 0);
    QCoreApplication::processEvents();
}

void Tdolgozom::step(int position, const QString& text)
{
    if (working_)
        return;
    ui->hol_tartok->setValue(position);
    ui->mitcsinalok->setText(text);
    QCoreApplication::processEvents();
}

void Tdolgozom::finish()
{
    if (!working_)
        hide();
}

void Tdolgozom::showText(const QString& text)
{
    if (working_)
        return;
    if (text.isEmpty()) {
        hide();
        return;
    }
    ui->mitcsinalok->setText(text);
    // A request of unknown length: the bar runs to and fro while the window waits for it.
    ui->hol_tartok->setRange(0, 0);
    bringUp();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tdolgozom::startWork()
{
    // The modality only takes effect on a window being shown.
    hide();
    setWindowModality(Qt::ApplicationModal);
    working_ = true;
    before_ = {ui->hol_tartok->minimum(), ui->hol_tartok->maximum(), ui->hol_tartok->value()};
    ui->hol_tartok->setRange(0, 1000);
    ui->hol_tartok->setValue(0);
    show();
}

void Tdolgozom::showWork(const QString& text, double progress)
{
    ui->mitcsinalok->setText(text);
    ui->hol_tartok->setValue(int(qBound(0.0, progress, 1.0) * 1000));
}

void Tdolgozom::endWork()
{
    working_ = false;
    hide();
    setWindowModality(Qt::NonModal);
    // The next user of the window finds its bar as it left it.
    ui->hol_tartok->setRange(before_[0], before_[1]);
    ui->hol_tartok->setValue(before_[2]);
}

void Tdolgozom::reject()
{
    if (!working_)
        QDialog::reject();
}

void Tdolgozom::closeEvent(QCloseEvent* e)
{
    if (working_)
        e->ignore();
    else
        QDialog::closeEvent(e);
}
